// The report histogram's axis fits the packs and the limits they come near.
#include "record/histogram_axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace record {
namespace {

std::vector<AxisMark> LimitsOf(double nominal, double tne) {
  return {{nominal, "nominal", ""}, {nominal - tne, "T1", ""}, {nominal - 2 * tne, "T2", ""}};
}

std::string Labels(const std::vector<AxisMark>& marks) {
  std::string labels;
  for (const AxisMark& mark : marks) labels += std::string(labels.empty() ? "" : " ") + mark.label;
  return labels;
}

TEST(HistogramAxis, FitsThePacksAndTheLimitsTheyComeNear) {
  struct Case {
    const char* name;
    int64_t lightest, heaviest;
    std::vector<AxisMark> limits;
    const char* on_axis;
    const char* off_axis;
    int64_t widest_first, narrowest_end;  // the axis lies within these
  };
  const Case cases[] = {
      // Every pack above the nominal: T1 and T2 (75 g below) would leave the
      // packs a sixteenth of the width.
      {"all above the nominal", 5001, 5008, LimitsOf(5000, 75), "nominal", "T1 T2", 4997, 5012},
      {"one below T2", 465, 508, LimitsOf(500, 15), "nominal T1 T2", "", 460, 512},
      {"below the nominal, not below T1", 490, 510, LimitsOf(500, 15), "nominal T1", "T2", 480, 514},
      {"accumulation: no limits", 5001, 5008, {}, "", "", 4997, 5012},
      // 190 g of give-away: the nominal is named, not drawn.
      {"far above the nominal", 5200, 5210, LimitsOf(5000, 75), "", "nominal T1 T2", 5195, 5215},
      {"just above the nominal", 5006, 5012, LimitsOf(5000, 75), "nominal", "T1 T2", 4995, 5016},
      {"below zero", -3, 5, {}, "", "", -8, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistogramAxis axis = FitHistogramAxis(c.lightest, c.heaviest, c.limits, 400);
    EXPECT_EQ(Labels(axis.on_axis), c.on_axis);
    EXPECT_EQ(Labels(axis.off_axis), c.off_axis);
    const int64_t end = axis.first_g + axis.classes * axis.class_g;
    EXPECT_GE(axis.first_g, c.widest_first);
    EXPECT_LE(end, c.narrowest_end);
    // Every pack and every limit drawn falls in a class of the axis, not
    // on its first or last.
    EXPECT_LT(axis.first_g + axis.class_g - 1, c.lightest);
    EXPECT_GE(end - axis.class_g, c.heaviest + 1);
    for (const AxisMark& mark : axis.on_axis) {
      EXPECT_GT(mark.weight_g, static_cast<double>(axis.first_g));
      EXPECT_LT(mark.weight_g, static_cast<double>(end));
    }
    const std::vector<int64_t> ticks = AxisTicks(axis);
    EXPECT_GE(ticks.size(), 2u);
    EXPECT_LE(ticks.size(), 9u);
    for (const int64_t tick : ticks) EXPECT_EQ(tick % axis.tick_g, 0) << tick;
  }
}

// A range wider than the picture's classes: wider classes, whole ones, and
// ticks on class bounds.
TEST(HistogramAxis, WideRangesTakeWiderClassesAndRoundTicks) {
  const HistogramAxis axis = FitHistogramAxis(12, 99'987, {}, 400);
  EXPECT_LE(axis.classes, 401);
  EXPECT_EQ(axis.tick_g % axis.class_g, 0);
  EXPECT_LE(axis.first_g, 12);
  EXPECT_GE(axis.first_g + axis.classes * axis.class_g, 99'988);
  const std::vector<int64_t> ticks = AxisTicks(axis);
  EXPECT_LE(ticks.size(), 9u);
  EXPECT_EQ(ticks.front(), 0);
}

}  // namespace
}  // namespace record
