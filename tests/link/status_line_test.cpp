/*
 * Checks BuildStatusLine, which turns a page number, the previous line's text, a 128-byte status
 * block and a bucket count into the status line's text and an alarm flag. Status builds the block
 * through chainable setters, each writing one field at its protocol offset. Each test builds a
 * block, calls BuildStatusLine and compares both results.
 */
#include "link/status_line.h"

#include <gtest/gtest.h>

#include "formats/byte_order.h"
#include "link/protocol_constants.h"

namespace unit_link {
namespace {

namespace st = protocol::status;

// By default the fault byte is 0x40, the version word is 3 and all else is zero. A plain Status
// therefore raises no alarm on page 1.
struct Status {
  std::array<uint8_t, 128> block{};
  Status() {
    block[st::kFaultByte] = 0x40;  // no thermal fault
    bytes::write_u16_be(block.data() + st::kVersionWord, 3);
  }
  Status& Flags(uint16_t flags) {
    bytes::write_u16_be(block.data() + st::kFlagsWord, flags);
    return *this;
  }
  Status& Alarms(uint16_t bits) {
    bytes::write_u16_be(block.data() + st::kAlarmWord, bits);
    return *this;
  }
  Status& BucketState(int bucket, uint8_t state) {
    // Buckets are numbered from 1, so bucket 1 sits at kBucketStates itself.
    block[st::kBucketStates + static_cast<std::size_t>(bucket - 1)] = state;
    return *this;
  }
  Status& UnitError(uint8_t code, uint8_t source) {
    block[st::kUnitErrorCode] = code;
    block[st::kUnitErrorSource] = source;
    block[st::kUnitErrorPresent] = 1;
    return *this;
  }
  Status& Faults(uint8_t bits) {
    block[st::kFaultByte] = bits;
    return *this;
  }
};

// From the cases: without 0x0040 the phase shows as "Wacht op inschakelen". 0x0008 and 0x0080 put
// "Aantal bereikt" with A, B or A&B in place of the phase text. A phase with no text leaves the
// line ending after the number.
TEST(StatusLine, FlagsNumberAndPhaseOnPageZero) {
  struct Case {
    uint16_t flags;
    const char* text;
  };
  const Case cases[] = {
      {0x0040, "---    00  Begin van rekenen"},
      {0x0041 | 0x0200, "A--    00  Wacht op bakjes"},
      {0x0057 | 0x3000 | 0x0800, "ABr!   03  Wacht op band leeg"},
      {0x0060 | 0x0A00, "--- +  00  Machine = Leeg"},
      {0x0040 | 0x0700, "---    00  "},                    // a phase without a text
      {0x0000, "---    00  Wacht op inschakelen"},      // not switched on
      {0x0048, "---    00  Aantal bereikt A"},          // count reached hides the phase
      {0x00C0, "---    00  Aantal bereikt B"},
      {0x00C8, "---    00  Aantal bereikt A&B"},
      {0x0088, "---    00  Aantal bereikt A&BWacht op inschakelen"},
  };
  for (const Case& c : cases) {
    // An empty previous text means no padding is added, so the text is exactly the built line.
    const StatusLine line = BuildStatusLine(0, "", Status().Flags(c.flags).block, 10);
    EXPECT_EQ(line.text, c.text) << std::hex << c.flags;
    EXPECT_FALSE(line.alarm);
  }
}

TEST(StatusLine, AlarmsErrorsAndFaultsByPriority) {
  struct Case {
    Status status;
    int page;
    const char* text;
  };
  // From the cases: a fault outranks a unit error, which outranks a bucket alarm. With alarms
  // 0x0006 the lower bucket, 2, is named. Codes missing from the tables show as the number
  // followed by "geen text".
  const Case cases[] = {
      {Status().Alarms(0x0006).BucketState(2, 34).BucketState(3, 11), 1, "Channel 02 : verstopt"},
      {Status().Alarms(0x0400), 1, ""},                                    // above 10 buckets: ignored
      {Status().Alarms(0x0001).UnitError(6, 14), 1, "Rekenen : Span minimum"},
      {Status().UnitError(3, 15).Faults(0x40 | 0x20), 1, "Storing : Druk te laag"},
      {Status().Faults(0x00), 1, "Storing : Thermische fout"},
      {Status().Faults(0xE0), 1, "Storing : Nooduit"},
      {Status().UnitError(99, 200), 1, "200 geen text : 99 geen text"},  // codes beyond the tables
      {Status().Alarms(0x0001).BucketState(1, 77), 1, "Channel 01 : 77 geen text"},
  };
  for (const Case& c : cases) {
    const StatusLine line = BuildStatusLine(c.page, "", c.status.block, 10);
    EXPECT_EQ(line.text, c.text);
    // The alarm flag must be set exactly when the text is non-empty.
    EXPECT_EQ(line.alarm, std::string(c.text) != "");
  }
}

TEST(StatusLine, AlarmBitsFollowTheNumberOfBuckets) {
  // Bit 0x1000 is bucket 13. It counts only when there are at least 13 buckets, and a count of 99
  // behaves as 16.
  const Status alarm = Status().Alarms(0x1000).BucketState(13, 40);
  // Bucket alarms and unit errors share the source names: bucket 13 is "Test".
  EXPECT_EQ(BuildStatusLine(1, "", alarm.block, 16).text, "Test : Storing");
  EXPECT_EQ(BuildStatusLine(1, "", alarm.block, 12).text, "");
  EXPECT_EQ(BuildStatusLine(1, "", alarm.block, 99).text, "Test : Storing");  // at most 16 buckets
}

TEST(StatusLine, PagesKeepOrClearTheTextAndShorterTextsArePadded) {
  const Status quiet;
  // With no alarm, page 1 replaces the old text with blanks, 8 here. Page 2 keeps the old text
  // without its trailing blanks.
  EXPECT_EQ(BuildStatusLine(1, "old text   ", quiet.block, 10).text, std::string(8, ' '));
  EXPECT_EQ(BuildStatusLine(2, "old text   ", quiet.block, 10).text, "old text");
  // 40 characters shorter than before: at most 28 blanks are added.
  const std::string longer(40 + 26, 'x');
  // The old text is 66 characters and the new one 28, but only 28 blanks are added, not 38.
  const StatusLine line = BuildStatusLine(0, longer, Status().Flags(0x0040).block, 10);
  EXPECT_EQ(line.text, "---    00  Begin van rekenen" + std::string(28, ' '));

  // Fault bit 0x10 on page 0 shows "Foute accu" in place of the phase line and raises the alarm.
  Status accu = Status().Flags(0x0040);
  accu.block[st::kFaultByte] = 0x40 | 0x10;
  const StatusLine foute = BuildStatusLine(0, "", accu.block, 10);
  EXPECT_EQ(foute.text, "Foute accu");
  EXPECT_TRUE(foute.alarm);
}

}  // namespace
}  // namespace unit_link
