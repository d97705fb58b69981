// The over-weight histogram as bars and as pages of text.
#include "screens/overweight_statistics_screen.h"

#include <gtest/gtest.h>

#include "link/live_values.h"

namespace {

TEST(OverweightStatistics, BarsAreScaledToTheLargestCountEvenForHugeCounts) {
  const struct {
    uint32_t count;
    uint32_t largest;
    int height;
  } cases[] = {
      {10, 10, 147}, {5, 10, 73}, {1, 10, 14}, {0, 10, 0}, {0, 1, 0},
      // Past 14.6 million packs the product no longer fits 32 bits.
      {30'000'000, 30'000'000, 147}, {15'000'000, 30'000'000, 73}, {4'000'000'000u, 4'000'000'000u, 147},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screens::OverweightBarHeight(c.count, c.largest), c.height) << c.count << " of " << c.largest;
}

TEST(OverweightStatistics, TextPagesListTheTabledClassesFifteenAPage) {
  unit_link::OverweightStatistics statistics;
  statistics.counts[0] = 4'000'000'000u;
  statistics.counts[39] = 7;  // above the table: a bar, never a line
  const auto page_0 = screens::OverweightTextPage(statistics, 0);
  EXPECT_EQ(page_0[0], "van:00000 tot 001  cnt:4000000000");
  EXPECT_EQ(page_0[10], "van:00010 tot 012  cnt:0");
  const auto page_2 = screens::OverweightTextPage(statistics, 2);
  EXPECT_EQ(page_2[8], "van:20000 tot 25000  cnt:0");
  EXPECT_EQ(page_2[9], "");
  EXPECT_TRUE(screens::OverweightPageHasClasses(2));
  EXPECT_FALSE(screens::OverweightPageHasClasses(3));
  EXPECT_FALSE(screens::OverweightPageHasClasses(-1));
}

}  // namespace
