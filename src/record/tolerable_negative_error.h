// The tolerable negative error of a prepackage: how far below its nominal
// (declared) quantity a pack may be before it counts as short. Packers work
// to the EU average-quantity system for prepackages:
//
//   - the mean content of a batch is at least the nominal quantity,
//   - at most 2.5 % of the packs lie below T1 = nominal - TNE,
//   - no pack lies below T2 = nominal - 2 x TNE.
//
// TNE by nominal quantity Qn:
//
//   Qn up to 50 g         9 % of Qn
//   over 50 up to 100 g   4.5 g
//   over 100 up to 200 g  4.5 % of Qn
//   over 200 up to 300 g  9 g
//   over 300 up to 500 g  3 % of Qn
//   over 500 g up to 1 kg 15 g
//   over 1 up to 10 kg    1.5 % of Qn
//   over 10 up to 15 kg   150 g
//   over 15 kg            1 % of Qn
//
// The table of the directive for prepackages (76/211/EEC) runs from 5 g to
// 10 kg. Above 10 kg the record follows OIML R 87 (150 g up to 15 kg, 1 %
// above); below 5 g it keeps the 9 % band of the smallest nominals.
//
// A percentage is rounded up to the next tenth of a gram. Values are kept in
// tenths of a gram so that no rounding happens after that.
#pragma once

#include <cstdint>

namespace record {

// TNE in tenths of a gram for a nominal quantity in whole grams (0 for a
// nominal of 0 or less).
int64_t TolerableNegativeErrorTenths(int64_t nominal_g);

// The two limits in tenths of a gram.
struct PackLimits {
  int64_t nominal_g = 0;
  int64_t t1_tenths = 0;  // nominal - TNE
  int64_t t2_tenths = 0;  // nominal - 2 TNE
};
PackLimits LimitsFor(int64_t nominal_g);

// Where the TNE of a nominal comes from.
enum class TneRule { Directive, OimlAbove10Kg, NinePercentBelow5G };
TneRule TneRuleFor(int64_t nominal_g);

}  // namespace record
