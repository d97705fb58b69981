// Writing weighing-log records from page 2 of the status: the switches that
// keep the log silent, where each record goes, and when a flush is due.
#include "link/weighing_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "link/status_block.h"
#include "formats/machine_config.h"
#include "support/test_support.h"

namespace {

constexpr std::size_t kRecordSize = 69;

class WeighingLog : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELO_ROOT", root_.path().c_str(), 1);
    test_support::WriteFileBytes(LogPath(), std::vector<unsigned char>(69000, 0));
    formats::save_record = formats::SaveRecord{};
    formats::save_changed = 0;
    auto& block = unit_link::StatusBlock();
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  }
  void TearDown() override {
    unit_link::CloseWeighingLog();
    formats::machine_config = formats::MachineConfig{};
    formats::switches = formats::Switches{};
  }
  std::string LogPath() const { return root_.file("LOGGING.vxw"); }

  test_support::TempDir root_;
};

struct GateCase {
  bool flash_only;
  bool logging_switch;
  int16_t slot;
  bool written;
  bool flush_due;
};

const GateCase kGates[] = {
    // FLASH Only without -l: nothing, even when a page-2 reply comes.
    {true, false, 5, false, false},
    // FLASH Only: a flush only when the ring wraps.
    {true, true, 5, true, false},
    {true, true, 998, true, true},
    // Otherwise a flush after every record.
    {false, false, 5, true, true},
    {false, true, 998, true, true},
};

TEST_F(WeighingLog, SwitchesDecideWhetherARecordIsWrittenAndWhenTheLogIsFlushed) {
  for (const GateCase& c : kGates) {
    SCOPED_TRACE(testing::Message() << "FLASH Only " << c.flash_only << ", -l " << c.logging_switch << ", slot "
                                    << c.slot);
    SetUp();
    formats::machine_config.McBakLog = 1;
    formats::machine_config.FlashOnly = c.flash_only ? 1 : 0;
    formats::switches.LoggingSwitch = c.logging_switch ? 1 : 0;
    formats::save_record.SetLogSlot(c.slot);
    unit_link::OpenWeighingLog();
    unit_link::WriteLogRecord();
    unit_link::CloseWeighingLog();

    const auto log = test_support::ReadFileBytes(LogPath());
    ASSERT_EQ(log.size(), 69000u);
    const std::size_t offset = static_cast<std::size_t>(c.slot) * kRecordSize;
    std::vector<unsigned char> expected_file(69000, 0);
    if (c.written) {
      expected_file[offset] = 1;
      for (std::size_t i = 0; i < 4; ++i) expected_file[offset + 1 + i] = log[offset + 1 + i];  // the time
      for (std::size_t i = 0; i < 64; ++i) expected_file[offset + 5 + i] = static_cast<unsigned char>(34 + i);
    }
    EXPECT_EQ(log, expected_file);
    EXPECT_EQ(formats::save_record.LogSlot(), c.written ? (c.slot + 1) % 999 : c.slot);
    EXPECT_EQ(formats::save_changed, c.written ? 1 : 0);
    EXPECT_EQ(unit_link::WeighingLogFlushDue(), c.flush_due);
  }
}

TEST_F(WeighingLog, AFlushRewritesOnlyTheLatestRecordInItsOwnSlot) {
  formats::machine_config.McBakLog = 1;
  formats::machine_config.FlashOnly = 0;
  formats::switches.LoggingSwitch = 1;
  formats::save_record.SetLogSlot(40);
  unit_link::OpenWeighingLog();
  unit_link::WriteLogRecord();
  const auto written = test_support::ReadFileBytes(LogPath());
  // Someone else's bytes in the slot: the flush puts the record back there
  // and nowhere else.
  std::vector<unsigned char> disturbed = written;
  disturbed[40 * kRecordSize + 10] ^= 0xFF;
  test_support::WriteFileBytes(LogPath(), disturbed);
  unit_link::FlushWeighingLog();
  EXPECT_FALSE(unit_link::WeighingLogFlushDue());
  unit_link::CloseWeighingLog();
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), written);
}

}  // namespace
