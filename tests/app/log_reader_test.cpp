// Reading the weighing log back: ring order from the saved slot, the
// extract's fields in the CSV, and damage reported with its offset.
#include "app/log_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One record is 69 bytes and a full log holds 1000 of them: 69000 bytes.
constexpr std::size_t kRecordSize = 69;

// Every slot gets kind 0 with a time of 16 in byte 1. As the ring test shows, such records give no
// rows and no problems.
std::vector<uint8_t> Fillers() {
  std::vector<uint8_t> file(69000, 0);
  for (std::size_t slot = 0; slot < 1000; ++slot) file[slot * kRecordSize + 1] = 0x10;  // time 16
  return file;
}

// Kind 1 goes in byte 0, the time little-endian in bytes 1 to 4, and the total big-endian in bytes
// 5 to 8. For example, time 1000 gives E8 03 00 00.
void PutWeighing(std::vector<uint8_t>& file, int slot, int32_t time_s, uint32_t total) {
  uint8_t* record = file.data() + slot * kRecordSize;
  record[0] = 1;
  for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(time_s) >> (8 * i));
  for (int i = 0; i < 4; ++i) record[5 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
}

std::vector<int> Slots(const log_reader::LogReading& reading) {
  std::vector<int> slots;
  for (const auto& row : reading.rows) slots.push_back(row.slot);
  return slots;
}

// The weighings wrap from the ring's end to its start. Saved slot 2, or saved slot 1, must both
// give 996, 997, 998, 0, 1. This is what a walk from the slot after the saved one, round to that
// slot, yields.
TEST(LogReader, RecordsComeInRingOrderOldestFirst) {
  std::vector<uint8_t> file = Fillers();
  PutWeighing(file, 996, 1000, 1);
  PutWeighing(file, 997, 1001, 2);
  PutWeighing(file, 998, 1002, 3);
  PutWeighing(file, 0, 1003, 4);
  PutWeighing(file, 1, 1004, 5);
  const auto reading = log_reader::ReadLog(file, 2);
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(Slots(reading), (std::vector<int>{996, 997, 998, 0, 1}));
  // The same file with the last record's slot not yet in the save file.
  EXPECT_EQ(Slots(log_reader::ReadLog(file, 1)), (std::vector<int>{996, 997, 998, 0, 1}));
}

// Kind 7 in slot 1 (offset 69) drops that row and is reported. Cutting the file to 69 * 500 + 30 =
// 34530 bytes leaves 500 whole records and 30 bytes over. Those 30 bytes are reported first: the
// problem offset is 34530, and the text names the cut record's start, 34500. A 10-byte file gives
// one problem and no rows. An empty file with no saved slot gives no rows.
TEST(LogReader, DamageIsReportedWithItsOffsetAndTheRestIsRead) {
  std::vector<uint8_t> file = Fillers();
  PutWeighing(file, 0, 1000, 1);
  PutWeighing(file, 1, 1001, 2);
  PutWeighing(file, 2, 1002, 3);
  file[69] = 7;  // slot 1
  file.resize(69 * 500 + 30);
  const auto reading = log_reader::ReadLog(file, 3);
  EXPECT_EQ(Slots(reading), (std::vector<int>{0, 2}));
  ASSERT_EQ(reading.problems.size(), 2u);
  EXPECT_EQ(reading.problems[0].offset, 69 * 500 + 30);
  EXPECT_NE(reading.problems[0].text.find("the record at offset 34500 is cut off"), std::string::npos)
      << reading.problems[0].text;
  EXPECT_EQ(reading.problems[1].offset, 69);
  EXPECT_NE(reading.problems[1].text.find("kind 7"), std::string::npos);

  const std::vector<uint8_t> stub(10, 1);  // less than one record
  EXPECT_TRUE(log_reader::ReadLog(stub, 0).rows.empty());
  EXPECT_EQ(log_reader::ReadLog(stub, 0).problems.size(), 1u);
  EXPECT_TRUE(log_reader::ReadLog({}, std::nullopt).rows.empty());
}

// A file one record past 1000 is reported at offset 69000, where the excess starts. Saved slot
// 1200 lies past slot 999 and is reported with offset -1, since it belongs to no byte of the file.
TEST(LogReader, ExcessBytesAndABadSlotAreReported) {
  std::vector<uint8_t> file = Fillers();
  file.resize(69000 + 69, 0);
  const auto longer = log_reader::ReadLog(file, 0);
  ASSERT_EQ(longer.problems.size(), 1u);
  EXPECT_EQ(longer.problems[0].offset, 69000);

  const auto bad_slot = log_reader::ReadLog(Fillers(), 1200);
  ASSERT_EQ(bad_slot.problems.size(), 1u);
  EXPECT_EQ(bad_slot.problems[0].offset, -1);
}

TEST(LogReader, TheCsvLineCarriesTheRecordAndTheExtractsFields) {
  log_reader::LogRow row;
  row.slot = 12;
  row.kind = 1;
  // The extract's numbers are big-endian. 0xFFFE is signed, giving -2. The bucket word 0x0013 has
  // bits 0, 1 and 4 set, shown as "1+2+5".
  const uint8_t extract[] = {
      0x00, 0x01, 0xE2, 0x40,  // total 123456
      0x01,                    // lane B
      0x00,                    // grams
      0x03, 0xEF,              // pack 1007
      0x03, 0xE8,              // set 1000
      0xFF, 0xFE,              // over-weight -2
      0x00, 0x13,              // buckets 1, 2 and 5
      0x00, 0x00, 0x27, 0x10,  // unit time 10000
      0x00, 0xC8, 0x01, 0x2C,  // bucket 1: 200, bucket 2: 300
  };
  std::copy(std::begin(extract), std::end(extract), row.data.begin());
  // The line starts with the slot, the time text given and the kind, then the record's bytes in
  // lower-case hex, then the decoded fields.
  const std::string line = log_reader::CsvLine(row, "2024-03-05T14:07:09+01:00");
  const std::string hex_start = "0001e24001";
  const std::string expected_start = "12,2024-03-05T14:07:09+01:00,1," + hex_start;
  EXPECT_EQ(line.substr(0, expected_start.size()), expected_start);
  // Skips the hex column by finding the comma after it. Buckets without a weight come out as 0.
  const std::string fields = line.substr(line.find(',', expected_start.size()) + 1);
  EXPECT_EQ(fields, "123456,B,0,1007,1000,-2,1+2+5,10000,200,300,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  // As many fields as the header has.
  const auto count = [](const std::string& text) { return std::count(text.begin(), text.end(), ','); };
  EXPECT_EQ(count(line), count(log_reader::CsvHeader()));
}

}  // namespace
