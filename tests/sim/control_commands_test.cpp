// The control language, line by line.
#include "control_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "unit_test_helpers.h"

namespace sim {
namespace {

namespace status = protocol::status;
using sim_test::UnitDriver;

// One control line, paired with a check that reads its effect from the status pages.
struct LineCase {
  std::string line;
  std::function<bool(UnitDriver&)> shows;  // true when the effect is visible to the console
};

TEST(SimControlCommands, EachCommandShowsInTheStatusPages) {
  const std::vector<LineCase> cases{
      {"total 1234567", [](UnitDriver& d) { return read_u32_be(d.page(0), status::kTotalLong) == 1234567; }},
      {"count A 17", [](UnitDriver& d) { return d.word(0, status::kCountA) == 17; }},
      {"count b 18", [](UnitDriver& d) { return d.word(0, status::kCountB) == 18; }},
      {"to-pack B 40", [](UnitDriver& d) { return d.word(0, status::kToPackB) == 40; }},
      {"pack-weight A 1005", [](UnitDriver& d) { return d.word(0, status::kLastPackA) == 1005; }},
      {"overweight B -12", [](UnitDriver& d) { return d.signed_word(0, status::kOverweightB) == -12; }},
      {"set-weight 0x1F40", [](UnitDriver& d) { return d.word(0, status::kSetWeight) == 8000; }},
      {"flags 0x0C45", [](UnitDriver& d) { return d.word(0, status::kFlagsWord) == 0x0C45; }},
      {"phase 9", [](UnitDriver& d) { return (d.word(0, status::kFlagsWord) & 0x0F00) == 0x0900; }},
      {"alarm 0x1000", [](UnitDriver& d) { return d.word(0, status::kAlarmWord) == 0x1000; }},
      {"unit-error 15 13",
       [](UnitDriver& d) {
         // unit-error writes the code, the source and a present byte of 1.
         const auto page = d.page(0);
         return page[status::kUnitErrorCode] == 15 && page[status::kUnitErrorSource] == 13 &&
                page[status::kUnitErrorPresent] == 1;
       }},
      {"fault thermal on", [](UnitDriver& d) { return (d.byte(0, status::kFaultByte) & 0x40) == 0; }},
      {"fault pressure on", [](UnitDriver& d) { return (d.byte(0, status::kFaultByte) & 0x20) == 0x20; }},
      {"fault emergency on", [](UnitDriver& d) { return (d.byte(0, status::kFaultByte) & 0x80) == 0x80; }},
      {"fault accu on", [](UnitDriver& d) { return (d.byte(0, status::kFaultByte) & 0x10) == 0x10; }},
      {"hand on", [](UnitDriver& d) { return (d.byte(0, status::kFaultByte) & 0x08) == 0x08; }},
      {"emptying on", [](UnitDriver& d) { return (d.byte(0, status::kRequestByte) & 0x08) == 0x08; }},
      {"request parameters on",
       [](UnitDriver& d) { return (d.byte(0, status::kRequestByte) & 0x82) == 0x82; }},
      {"request program off", [](UnitDriver& d) { return (d.byte(0, status::kRequestByte) & 0x80) == 0; }},
      {"protocol-version 2", [](UnitDriver& d) { return d.word(0, status::kVersionWord) == 2; }},
      {"machine-number 40000", [](UnitDriver& d) { return d.word(1, status::kMachineNumber) == 40000; }},
      {"outputs 0x1F", [](UnitDriver& d) { return d.word(1, status::kOutputsWord) == 0x1F; }},
      {"buckets-on 0x0005", [](UnitDriver& d) { return d.word(1, status::kBucketButtons) == 0x0005; }},
      {"bucket-state 16 40", [](UnitDriver& d) { return d.byte(0, status::kBucketStates + 15) == 40; }},
      {"bucket-value 1 -250", [](UnitDriver& d) { return d.signed_word(1, status::kBucketValues) == -250; }},
      {"deliver B 1003",
       [](UnitDriver& d) {
         // On a fresh unit one delivery makes count B 1 and the total 1, so the total counts
         // packs, while the weight 1003 goes to the last-pack word.
         return d.word(0, status::kCountB) == 1 && d.word(0, status::kLastPackB) == 1003 &&
                read_u32_be(d.page(0), status::kTotalLong) == 1;
       }},
      {"program 1500", [](UnitDriver& d) { return d.word(0, status::kSetWeight) == 1500; }},
      {"silent on", [](UnitDriver& d) { return d.command(1, 0).empty(); }},
  };
  // Each line runs on a fresh UnitDriver, so its effect cannot rest on an earlier line. The cases
  // show that 0x1F40 is read as hex (8000), that buckets count from 1 (bucket 16 is at
  // kBucketStates + 15), and that negative values read back through signed_word.
  for (const auto& c : cases) {
    UnitDriver driver;
    const ControlResult result = apply_control_line(driver.unit, c.line, driver.now_ms);
    EXPECT_TRUE(result.ok) << c.line << ": " << result.error;
    EXPECT_TRUE(c.shows(driver)) << c.line;
  }
}

// Switching thermal on clears 0x40, so the fault byte at rest is 0x40, and after each switch is
// turned off again the byte is back to exactly that.
TEST(SimControlCommands, SwitchesGoBackOff) {
  UnitDriver driver;
  for (const char* line : {"fault emergency on", "hand on", "emptying on", "unit-error 3 1"})
    ASSERT_TRUE(apply_control_line(driver.unit, line, 0).ok) << line;
  for (const char* line : {"fault emergency off", "hand off", "emptying off", "unit-error off"})
    ASSERT_TRUE(apply_control_line(driver.unit, line, 0).ok) << line;
  // Only page 0 is checked; unit-error off must clear the present byte set by unit-error 3 1.
  const DataBlock page = driver.page(0);
  EXPECT_EQ(page[status::kFaultByte], 0x40);
  EXPECT_EQ(page[status::kRequestByte] & 0x08, 0);
  EXPECT_EQ(page[status::kUnitErrorPresent], 0);
}

// Two deliveries take to-pack A from 2 to 1 to 0. The mask 0x0088 checks that bit 0x0008 is then
// set and bit 0x0080 is clear.
TEST(SimControlCommands, DeliveringCountsDownTheCountToPackAndRaisesCountReached) {
  UnitDriver driver;
  for (const char* line : {"to-pack A 2", "deliver A 1000", "deliver A 1000"})
    ASSERT_TRUE(apply_control_line(driver.unit, line, 0).ok) << line;
  EXPECT_EQ(driver.word(0, status::kToPackA), 0);
  EXPECT_EQ(driver.word(0, status::kFlagsWord) & 0x0088, 0x0008);
}

// With only a program and a pack interval of 50 to 60, no pack is made in 1000 ms. Once production
// is on, more than 5 packs follow in the next 1000 ms.
TEST(SimControlCommands, ProductionOnStartsPacksOfALoadedProgram) {
  UnitDriver driver;
  ASSERT_TRUE(apply_control_line(driver.unit, "program 1000", driver.now_ms).ok);
  ASSERT_TRUE(apply_control_line(driver.unit, "pack-interval 50 60", driver.now_ms).ok);
  driver.run_for(1000);
  EXPECT_EQ(driver.word(0, status::kCountA), 0);
  ASSERT_TRUE(apply_control_line(driver.unit, "production on", driver.now_ms).ok);
  driver.run_for(1000);
  EXPECT_GT(driver.word(0, status::kCountA), 5);
}

// Command 13 (arguments 2, 0) brings the first bucket state on page 1 to 18. Placing the weight
// moves it to 20, and removing the weight moves it on from 20.
TEST(SimControlCommands, CalibrationWeightLinesMoveACycleOn) {
  UnitDriver driver;
  driver.command(13, 2, 0);
  driver.run_for(2000);
  EXPECT_EQ(driver.byte(1, status::kBucketStates), 18);
  ASSERT_TRUE(apply_control_line(driver.unit, "calibration-weight placed", driver.now_ms).ok);
  driver.run_for(1000);
  EXPECT_EQ(driver.byte(1, status::kBucketStates), 20);
  ASSERT_TRUE(apply_control_line(driver.unit, "calibration-weight removed", driver.now_ms).ok);
  driver.run_for(1000);
  EXPECT_NE(driver.byte(1, status::kBucketStates), 20);
}

// The words the console sent with command 18 come back in the report, each
// at its index; the report names every word once.
TEST(SimControlCommands, MachineWordsReportsTheWordsTheConsoleSent) {
  UnitDriver driver;
  // Command 18 carries a word index and a 16-bit value; these three indices are the ones the
  // checks look for.
  driver.command(18, 1, 0, 12);
  driver.command(18, 45, 0, 0xFFFF);
  driver.command(18, 22, 0, 0x8001);
  const ControlResult result = apply_control_line(driver.unit, "machine-words", 0);
  ASSERT_TRUE(result.ok) << result.error;
  const std::string& report = result.report;
  // The report is MACHINE-WORDS followed by space-separated index=value pairs in decimal, starting
  // at 0. 46 '=' signs cover indices 0 to 45, and the last pair " 45=65535" is exactly 9
  // characters. 0x8001 reads as 32769, so values print unsigned.
  ASSERT_EQ(report.rfind("MACHINE-WORDS 0=", 0), 0u) << report;
  EXPECT_NE(report.find(" 1=12 "), std::string::npos) << report;
  EXPECT_NE(report.find(" 22=32769 "), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 9), " 45=65535") << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '='), 46) << report;
  // machine-words takes no argument, and other lines leave the report empty.
  EXPECT_FALSE(apply_control_line(driver.unit, "machine-words 1", 0).ok);
  EXPECT_TRUE(apply_control_line(driver.unit, "hand on", 0).report.empty());
}

// A settings word set by a line is in the next settings block, as one the
// console wrote with command 17 would be; words outside the block are refused.
TEST(SimControlCommands, SettingsWordShowsInTheSettingsBlock) {
  UnitDriver driver;
  // Reads word index from the data of the block that command 12 answers, big-endian at byte 2 ×
  // index. Indices 0 to 63 are accepted.
  auto settings_word = [&driver](std::size_t index) {
    return read_u16_be(decode_block_frame(driver.command(12)).data, 2 * index);
  };
  ASSERT_TRUE(apply_control_line(driver.unit, "settings-word 3 1250", 0).ok);
  ASSERT_TRUE(apply_control_line(driver.unit, "settings-word 63 0xFFFF", 0).ok);
  EXPECT_EQ(settings_word(3), 1250);
  EXPECT_EQ(settings_word(63), 0xFFFF);
  EXPECT_EQ(settings_word(13), 1500);  // the start value stays
  // These are refused in order: index 64 past 63, a negative index, a value over 16 bits, and a
  // missing value. The check after them shows word 3 still holds 1250.
  for (const char* line : {"settings-word 64 1", "settings-word -1 1", "settings-word 3 65536", "settings-word 3"})
    EXPECT_FALSE(apply_control_line(driver.unit, line, 0).ok) << line;
  EXPECT_EQ(settings_word(3), 1250);
}

TEST(SimControlCommands, RefusesBadLinesWithoutChangingAnything) {
  UnitDriver driver;
  const DataBlock before = driver.page(0);
  // Each line breaks a different rule: an unknown word, side C, too few or too many arguments,
  // values outside 0 to 65535, trailing text in 12x, buckets outside 1 to 16, an unknown state or
  // fault name, phase 16, which is past the 4-bit field 0x0F00, a minimum interval above the
  // maximum, and an overweight beyond the signed 16-bit range. Comparing page 0 with its copy
  // afterwards shows that no refused line changed anything.
  for (const char* line : {"bogus", "count C 1", "count A", "count A 1 2", "count A 65536", "count A -1",
                           "count A 12x", "bucket-state 0 1", "bucket-state 17 1", "hand maybe",
                           "fault smoke on", "phase 16", "pack-interval 500 100", "unit-error 1",
                           "program 1000 kilograms", "overweight A 40000", "request coffee on"}) {
    const ControlResult result = apply_control_line(driver.unit, line, 0);
    EXPECT_FALSE(result.ok) << line;
    EXPECT_FALSE(result.error.empty()) << line;
  }
  EXPECT_EQ(driver.page(0), before);
}

TEST(SimControlCommands, BlankLinesAndCommentsAreAccepted) {
  UnitDriver driver;
  // Empty lines, lines of only whitespace (tab and carriage return included) and lines starting
  // with # are accepted.
  for (const char* line : {"", "   ", "# a comment", "\t\r"})
    EXPECT_TRUE(apply_control_line(driver.unit, line, 0).ok);
}

}  // namespace
}  // namespace sim
