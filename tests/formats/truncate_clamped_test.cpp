#include "formats/truncate_clamped.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace formats {
namespace {

TEST(TruncateClamped, TruncatesTowardZeroWithinTheRangeAndClampsOutside) {
  struct Case {
    long double value;
    int16_t expected;
  };
  const Case cases[] = {
      {33 * 2.20462234L, 72},          // 33 kg in whole pounds
      {-72.9L, -72},                   // toward zero, also below it
      {32767.9L, 32767},               // the largest that fits
      {32767 * 2.20462234L, 32767},    // 32767 kg in pounds does not fit
      {-40000.0L, -32768},
      {std::numeric_limits<long double>::infinity(), 32767},
      {std::numeric_limits<long double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::TruncateClamped<int16_t>(c.value), c.expected) << static_cast<double>(c.value);
  EXPECT_EQ(formats::TruncateClamped<uint16_t>(32767 * 2.20462234L), 65535);
  EXPECT_EQ(formats::TruncateClamped<uint16_t>(-1.0L), 0);
  EXPECT_EQ(formats::TruncateClamped<long>(32767 * 2.20462234L), 72238);
  EXPECT_EQ(formats::TruncateClamped<int32_t>(1e30L), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace formats
