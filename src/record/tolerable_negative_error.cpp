#include "record/tolerable_negative_error.h"

namespace record {

namespace {

// One band of the table: up to and including `up_to_g`, either a fixed TNE
// in tenths of a gram or a share of the nominal in tenths of a percent.
struct Band {
  int64_t up_to_g;
  int64_t fixed_tenths;      // used when share_permille is 0
  int64_t share_permille;    // tenths of a percent of Qn
};

constexpr Band kBands[] = {
    {50, 0, 90},          // 9 %
    {100, 45, 0},         // 4.5 g
    {200, 0, 45},         // 4.5 %
    {300, 90, 0},         // 9 g
    {500, 0, 30},         // 3 %
    {1000, 150, 0},       // 15 g
    {10000, 0, 15},       // 1.5 %
    {15000, 1500, 0},     // 150 g
    {INT64_MAX, 0, 10},   // 1 %
};

// Qn x permille / 1000 in grams is Qn x permille / 100 in tenths of a gram,
// rounded up.
int64_t ShareTenthsRoundedUp(int64_t nominal_g, int64_t permille) {
  return (nominal_g * permille + 99) / 100;
}

}  // namespace

int64_t TolerableNegativeErrorTenths(int64_t nominal_g) {
  if (nominal_g <= 0) return 0;
  for (const Band& band : kBands) {
    if (nominal_g > band.up_to_g) continue;
    return band.share_permille != 0 ? ShareTenthsRoundedUp(nominal_g, band.share_permille) : band.fixed_tenths;
  }
  return 0;
}

PackLimits LimitsFor(int64_t nominal_g) {
  const int64_t tne = TolerableNegativeErrorTenths(nominal_g);
  return PackLimits{nominal_g, nominal_g * 10 - tne, nominal_g * 10 - 2 * tne};
}

TneRule TneRuleFor(int64_t nominal_g) {
  if (nominal_g > 10000) return TneRule::OimlAbove10Kg;
  if (nominal_g < 5) return TneRule::NinePercentBelow5G;
  return TneRule::Directive;
}

}  // namespace record
