#include "service/derived_values.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <ostream>

namespace {

using formats::MachineConfig;

struct Calibration {
  int16_t v_span = 0;
  int16_t g_span = 0;
  int16_t ref_gew = 0;
  int16_t tarra_step = 0;
  int16_t kaartnul = 0;
  int16_t g_tar_max = 0;
};

// D22, D24, D26, D28, D30, D32, D33, D35, D37, D39.
using Derived = std::array<int32_t, 10>;

struct DerivedCase {
  const char* name;
  Calibration input;
  Derived expected;
};

Derived DerivedOf(const formats::MachineConfig& c) {
  return {c.D22, c.D24, c.D26, c.D28, c.D30, c.D32, c.D33, c.D35, c.D37, c.D39};
}

void PrintTo(const DerivedCase& c, std::ostream* out) { *out << c.name; }

class DerivedValues : public testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedValues, FollowTheCalibration) {
  const Calibration& in = GetParam().input;
  formats::MachineConfig config;
  config.VSpan = in.v_span;
  config.GSpan = in.g_span;
  config.RefGew = in.ref_gew;
  config.TarraStep = in.tarra_step;
  config.Kaartnul = in.kaartnul;
  config.GTarMax = in.g_tar_max;
  service::ComputeDerivedValues(config);
  EXPECT_EQ(DerivedOf(config), GetParam().expected);
}

// Worked by hand:
// defaults: D22 = trunc(3955 x 98 x 5000 / 710000 x 128) = trunc(349376.9);
//   D24 = (19775000 / 7100 = 2785) x 128; D28 = 20249600 / 7100;
//   D30 = 636160000 / 3955; D32 = 225 x 7100 / 3955 = 403.
// round numbers: every quotient exact.
// wrapped D32: (5000 + 25) x 9000 / 1000 = 45225 is kept as 16 bits,
//   -20311, and D33 is built from that: -20311 x 128.
// small converter zero: (2 - 3) x 128 is negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedValues,
    testing::Values(
        DerivedCase{"defaults",
                    {3955, 7100, 5000, 40, 25, 200},
                    {349376, 356480, 352941, 2852, 160849, 403, 51584, 3200, 2816, 115200}},
        DerivedCase{"round_numbers",
                    {4000, 8000, 5000, 50, 30, 250},
                    {313600, 320000, 316800, 3200, 179200, 560, 71680, 3840, 3456, 128000}},
        DerivedCase{"wrapped_d32",
                    {1000, 9000, 5000, 40, 25, 5000},
                    {69688, 71040, 70400, 568, 806400, -20311, -2599808, 3200, 2816, 115200}},
        DerivedCase{"small_converter_zero",
                    {3000, 7000, 4000, 30, 2, 100},
                    {215040, 219392, 217234, 1645, 209066, 238, 30464, 256, -128, 56320}}),
    [](const testing::TestParamInfo<DerivedCase>& info) { return std::string(info.param.name); });

TEST(DerivedValuesOfDefaults, ReferenceWeightIs356480) {
  formats::MachineConfig config;
  service::ComputeDerivedValues(config);
  EXPECT_EQ(config.D24, 356480);
}

}  // namespace
