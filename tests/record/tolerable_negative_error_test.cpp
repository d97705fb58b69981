// TNE over the edges of every band of the table, with the percentages
// rounded up to the next tenth of a gram.
#include "record/tolerable_negative_error.h"

#include <gtest/gtest.h>

namespace record {
namespace {

TEST(TolerableNegativeError, FollowsTheTableAtAndAroundEveryEdge) {
  struct Case {
    int64_t nominal_g;
    int64_t tne_tenths;
  };
  const Case cases[] = {
      {0, 0},        {-5, 0},
      {1, 1},        // 9 % of 1 g = 0.09 g, up to 0.1 g
      {5, 5},        // 0.45 g
      {12, 11},      // 1.08 g -> 1.1 g
      {50, 45},      // 9 % of 50 = 4.5 g
      {51, 45},      {100, 45},
      {101, 46},     // 4.5 % of 101 = 4.545 g -> 4.6 g
      {150, 68},     // 6.75 g -> 6.8 g
      {200, 90},     // 9.0 g
      {201, 90},     {300, 90},
      {301, 91},     // 3 % of 301 = 9.03 g -> 9.1 g
      {333, 100},    // 9.99 g -> 10.0 g
      {500, 150},
      {501, 150},    {1000, 150},
      {1001, 151},   // 1.5 % of 1001 = 15.015 g -> 15.1 g
      {2500, 375},   {10000, 1500},
      {10001, 1500}, {15000, 1500},
      {15001, 1501},  // 1 % = 150.01 g -> 150.1 g
      {25000, 2500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TolerableNegativeErrorTenths(c.nominal_g), c.tne_tenths) << "nominal " << c.nominal_g << " g";
}

TEST(TolerableNegativeError, LimitsAreOneAndTwoTimesTneBelowTheNominal) {
  const PackLimits limits = LimitsFor(500);
  EXPECT_EQ(limits.nominal_g, 500);
  EXPECT_EQ(limits.t1_tenths, 4850);  // 485.0 g
  EXPECT_EQ(limits.t2_tenths, 4700);  // 470.0 g
  const PackLimits small = LimitsFor(101);
  EXPECT_EQ(small.t1_tenths, 964);  // 96.4 g
  EXPECT_EQ(small.t2_tenths, 918);  // 91.8 g
}

}  // namespace
}  // namespace record
