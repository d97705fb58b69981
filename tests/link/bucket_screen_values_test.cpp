// How the bucket screens show a bucket's value and the selected bucket's
// state, whatever the unit sends.
#include "link/bucket_screen_values.h"

#include <gtest/gtest.h>

namespace {

using unit_link::BucketValueView;

// Counts are shown as the raw number. Weights are shown with three decimals and the given
// separator: 1234 shows as 1,234. In pounds, 1000 shows as 2,205 and -32768 as -72,241.
TEST(BucketScreenValues, ValuesAsCountsKilogramsOrPounds) {
  const struct {
    int16_t value;
    BucketValueView view;
    bool pounds;
    const char* shown;
  } cases[] = {
      {3980, BucketValueView::ConverterCounts, false, "3980"},
      {-2, BucketValueView::ConverterCounts, true, "-2"},
      {1234, BucketValueView::Weights, false, "1,234"},
      {-50, BucketValueView::Weights, false, "-0,050"},
      {0, BucketValueView::Weights, false, "0,000"},
      {1000, BucketValueView::Weights, true, "2,205"},
      {32767, BucketValueView::Weights, false, "32,767"},
      {-32768, BucketValueView::Weights, true, "-72,241"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unit_link::BucketValueText(c.value, c.view, c.pounds, ','), c.shown) << c.value;
}

// Codes 18 and 40 have texts of their own, and code 45 has an empty one. Codes 50 and 255, past
// the table, show their number followed by "geen text".
TEST(BucketScreenValues, TheStateTextOfACodePastTheTableIsItsNumber) {
  EXPECT_EQ(unit_link::BucketLine(3, 18), "Baan 3 : ijkgewicht gewenst");
  EXPECT_EQ(unit_link::BucketLine(16, 40), "Baan 16 : Storing");
  EXPECT_EQ(unit_link::BucketLine(1, 45), "Baan 1 : ");
  EXPECT_EQ(unit_link::BucketLine(1, 50), "Baan 1 : 50 geen text");
  EXPECT_EQ(unit_link::BucketLine(1, 255), "Baan 1 : 255 geen text");
}

}  // namespace
