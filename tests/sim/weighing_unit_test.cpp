// The unit's answers and the state changes behind them, driven frame by frame.
#include "weighing_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "unit_test_helpers.h"

namespace sim {
namespace {

namespace status = protocol::status;
using sim_test::UnitDriver;

// Empty gives "none" and the lone ack byte gives "ack"; otherwise the result is the type and the
// big-endian number, so a status reply for page 2 reads "block 3/2".
std::string reply_kind(const std::vector<uint8_t>& reply) {
  if (reply.empty()) return "none";
  if (reply == std::vector<uint8_t>{protocol::kAck}) return "ack";
  if (!is_valid_block_frame(reply)) return "invalid";
  return "block " + std::to_string(reply[1]) + "/" + std::to_string(read_u16_be(reply, 2));
}

TEST(SimWeighingUnit, AnswersEachCommandWithTheAgreedKindOfReply) {
  struct Case {
    CommandFrame frame;
    std::string expected;
  };
  // Each frame is command, b, c, d. Command 1 with b 3 gets no reply, nor do commands 2, 4 and
  // 255.
  const std::vector<Case> cases{
      {{1, 0, 0, 0}, "block 3/0"},   {{1, 2, 0, 0}, "block 3/2"},    {{1, 1, 0, 0}, "block 3/1"},
      {{1, 3, 0, 0}, "none"},        {{3, 0, 0, 0}, "block 4/0"},    {{4, 0, 0, 0}, "none"},
      {{7, 8, 0, 0}, "block 3/1"},   {{9, 0, 0, 0}, "ack"},          {{12, 0, 0, 0}, "block 6/0"},
      {{13, 9, 11, 0}, "block 3/1"}, {{14, 9, 11, 0}, "block 3/1"},  {{15, 0, 0, 0}, "ack"},
      {{16, 0, 0, 0}, "block 1/0"},  {{17, 3, 0, 900}, "block 3/1"}, {{18, 0, 0, 77}, "block 3/1"},
      {{2, 0, 0, 0}, "none"},        {{255, 1, 2, 3}, "none"},
  };
  UnitDriver driver;
  // In order: the last page asked for (1) is the page of the later status replies.
  for (const auto& c : cases)
    EXPECT_EQ(reply_kind(driver.unit.on_command(c.frame, driver.now_ms)), c.expected)
        << "command " << int(c.frame.command) << " b " << int(c.frame.b);
}

TEST(SimWeighingUnit, ABlockFrameIsAnsweredWithTheStatusOfTheLastPage) {
  UnitDriver driver;
  // The block is answered with page 2, the page this command 1 asked for.
  driver.command(1, 2);
  EXPECT_EQ(reply_kind(driver.block(1, 0, DataBlock{})), "block 3/2");
}

TEST(SimWeighingUnit, StatusCarriesTheProtocolVersionOnEveryPage) {
  UnitConfig config = UnitDriver::quiet_config();
  config.protocol_version = 2;
  UnitDriver driver(config);
  for (uint8_t page = 0; page < 3; ++page) EXPECT_EQ(driver.word(page, status::kVersionWord), 2) << int(page);
}

TEST(SimWeighingUnit, AskedForTheProgramTakesItAfterCommand9AndShowsItsTarget) {
  UnitDriver driver;
  // Bit 0x80 asks the console for a program; command 13 with b 9 and c 1 clears it, and 14 with
  // the same arguments sets it.
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x80, 0x80) << "a fresh unit waits for its program";
  driver.command(13, 9, 1);  // the console has none
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x80, 0);
  driver.command(14, 9, 1);  // the operator selected one
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x80, 0x80);

  driver.send_program(1250);
  EXPECT_EQ(driver.word(0, status::kSetWeight), 1250);
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x80, 0);
}

TEST(SimWeighingUnit, ABlockWithoutCommand9IsNotTakenAsAProgram) {
  UnitDriver driver;
  driver.send_program(1000);
  DataBlock other{};
  write_u16_be(other, 0, 2000);
  // This block came without its own command 9, so the set weight stays 1000 rather than 2000.
  driver.block(1, 0, other);
  EXPECT_EQ(driver.word(0, status::kSetWeight), 1000);
  driver.command(9);
  driver.command(1, 0);  // anything between 9 and the block cancels it
  driver.block(1, 0, other);
  EXPECT_EQ(driver.word(0, status::kSetWeight), 1000);
}

TEST(SimWeighingUnit, KeepsTheMachineDataItReceivedAfterCommand15) {
  UnitDriver driver;
  driver.send_program(1000);
  // Before any machine data arrives, command 16 returns generated data whose first word is the
  // program target.
  const DataBlock generated = decode_block_frame(driver.command(16)).data;
  EXPECT_EQ(read_u16_be(generated, 0), 1000);

  DataBlock learnt{};
  for (std::size_t i = 0; i < learnt.size(); ++i) learnt[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(driver.command(15), std::vector<uint8_t>{protocol::kAck});
  driver.block(1, 0, learnt);
  // After command 15, the next block is stored as it is and returned unchanged by command 16.
  EXPECT_EQ(decode_block_frame(driver.command(16)).data, learnt);
}

TEST(SimWeighingUnit, AcknowledgesWritesInByte23UntilTheNextCommand) {
  UnitDriver driver;
  // Write commands 17 and 18 put their own number in the acknowledgement byte; command 1 polls
  // keep it, and command 13 clears it.
  const DataBlock after_write = decode_block_frame(driver.command(17, 3, 0, 1250)).data;
  EXPECT_EQ(after_write[status::kAckByte], 17);
  EXPECT_EQ(driver.byte(0, status::kAckByte), 17) << "polls keep the acknowledgement";
  driver.command(13, 9, 11);
  EXPECT_EQ(driver.byte(0, status::kAckByte), 0);
  EXPECT_EQ(decode_block_frame(driver.command(18, 0, 0, 4321)).data[status::kAckByte], 18);
  EXPECT_EQ(driver.word(1, status::kMachineNumber), 4321);
}

TEST(SimWeighingUnit, WritesSettingsAndCountsToPackWithCommand17) {
  UnitDriver driver;
  const std::vector<std::pair<uint8_t, uint16_t>> settings{{3, 1250}, {5, 7},   {6, 400},
                                                           {7, 120},  {8, 330}, {13, 2000}};
  for (const auto& [item, value] : settings) driver.command(17, item, 0, value);
  const DataBlock block = decode_block_frame(driver.command(12)).data;
  // Item n lands in word n of the command 12 block, at byte offset 2n: item 13 reads back from
  // bytes 26 and 27.
  for (const auto& [item, value] : settings) EXPECT_EQ(read_u16_be(block, 2u * item), value) << int(item);

  // Items 1 and 2 are the to-pack counts A and B, shown on page 0.
  driver.command(17, 1, 0, 25);
  driver.command(17, 2, 0, 40);
  EXPECT_EQ(driver.word(0, status::kToPackA), 25);
  EXPECT_EQ(driver.word(0, status::kToPackB), 40);
}

TEST(SimWeighingUnit, ShowsOperationAndEmptyingInTheStatusBits) {
  struct Case {
    CommandFrame frame;
    std::size_t offset;
    uint8_t mask;
    uint8_t expected;
  };
  // Each case reads one masked bit of page 1 after its command on the same driver, so the pairs
  // set and then clear the same bit in turn.
  const std::vector<Case> cases{
      {{13, 9, 11, 0}, status::kFaultByte, 0x08, 0x08},
      {{14, 9, 11, 0}, status::kFaultByte, 0x08, 0x00},
      {{7, 2, 0, 0}, status::kRequestByte, 0x08, 0x08},
      {{7, 1, 0, 0}, status::kRequestByte, 0x08, 0x00},
      {{14, 9, 1, 0}, status::kRequestByte, 0x80, 0x80},
      {{13, 9, 1, 0}, status::kRequestByte, 0x80, 0x00},
      {{13, 10, 2, 0}, status::kOutputsWord + 1, 0x04, 0x04},
      {{14, 10, 2, 0}, status::kOutputsWord + 1, 0x04, 0x00},
  };
  UnitDriver driver;
  EXPECT_EQ(driver.byte(0, status::kFaultByte), 0x40) << "no faults: only the thermal bit is set";
  for (const auto& c : cases) {
    driver.unit.on_command(c.frame, driver.now_ms);
    EXPECT_EQ(driver.byte(1, c.offset) & c.mask, c.expected) << int(c.frame.command) << " " << int(c.frame.b);
  }
}

TEST(SimWeighingUnit, SwitchesBucketsOnAndOffInTheButtonBits) {
  UnitDriver driver;
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x03FF) << "ten buckets, all on";
  driver.command(14, 0, 2);
  // Command 14 with b 0 switches bucket c off: 0x03FF without bit 2 is 0x03FB, and the bucket's
  // state byte becomes 11.
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x03FB);
  EXPECT_EQ(driver.byte(1, status::kBucketStates + 2), 11);
  driver.command(13, 0, 2);
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x03FF);
  driver.command(18, 1, 0, 12);  // twelve lanes configured
  // Command 18 item 1 sets the lane count, so the button word grows to twelve bits, 0x0FFF.
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x0FFF);
  // All at once (actions 15 and 14): the buttons and each bucket's state.
  driver.command(7, 15);
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x0000);
  for (int bucket = 0; bucket < 12; ++bucket) EXPECT_EQ(driver.byte(1, status::kBucketStates + bucket), 11) << bucket;
  driver.command(7, 14);
  EXPECT_EQ(driver.word(1, status::kBucketButtons), 0x0FFF);
  for (int bucket = 0; bucket < 12; ++bucket) EXPECT_EQ(driver.byte(1, status::kBucketStates + bucket), 22) << bucket;
}

TEST(SimWeighingUnit, RunsTheCalibrationCycleThroughStates15To21) {
  UnitDriver driver;
  std::vector<int> seen;
  // A state is kept only when it differs from the last one seen, so the list shows each stay once.
  const auto record = [&] {
    const int state = driver.byte(1, status::kBucketStates + 3);
    if (seen.empty() || seen.back() != state) seen.push_back(state);
  };
  const int before = driver.byte(1, status::kBucketStates + 3);
  driver.command(13, 2, 3);  // bucket 4
  // Each pass samples and then runs 10 ms, so 300 passes are 3 s of unit time.
  for (int i = 0; i < 300; ++i, driver.run_for(10)) record();
  EXPECT_EQ(seen.back(), 18) << "waits for the weight";
  // The test places and removes the weight through the calibration object directly.
  driver.unit.calibration().weight_placed();
  for (int i = 0; i < 300; ++i, driver.run_for(10)) record();
  EXPECT_EQ(seen.back(), 20) << "waits for the weight to be taken off";
  // Bucket 3's value is word 3 of the bucket values, at byte offset 6.
  EXPECT_EQ(driver.signed_word(1, status::kBucketValues + 6), 5000);
  driver.unit.calibration().weight_removed();
  for (int i = 0; i < 300; ++i, driver.run_for(10)) record();
  EXPECT_EQ(seen, (std::vector<int>{15, 16, 17, 18, 19, 20, 21, before}));
  EXPECT_EQ(driver.word(1, status::kCalibrationCounter), 1);
}

TEST(SimWeighingUnit, ACalibrationCycleGoesOnByItselfAfterTheWaitTime) {
  UnitConfig config = UnitDriver::quiet_config();
  config.calibration_wait_ms = 2000;
  UnitDriver driver(config);
  driver.command(13, 2, 0);
  driver.run_for(1500);
  // At 1.5 s the bucket still waits in 18 and at 4 s it waits in 20, with no weight_placed or
  // weight_removed calls; by 8 s it is back in state 2.
  EXPECT_EQ(driver.byte(1, status::kBucketStates), 18);
  driver.run_for(2500);
  EXPECT_EQ(driver.byte(1, status::kBucketStates), 20);
  driver.run_for(4000);
  EXPECT_EQ(driver.byte(1, status::kBucketStates), 2);
}

// A technician who starts the cycle while the bucket still sets its card
// zero: the card zero's end does not throw the bucket out of the cycle.
TEST(SimWeighingUnit, ACycleStartedDuringTheCardZeroKeepsItsStates) {
  UnitDriver driver;
  const int before = driver.byte(1, status::kBucketStates + 2);
  std::vector<int> seen;
  // Command 13 with b 7 starts bucket c's card zero; 100 ms later the cycle is started while the
  // card zero still runs.
  driver.command(13, 7, 2);  // card zero of bucket 3
  driver.run_for(100);
  driver.command(13, 2, 2);  // and its calibration cycle
  for (int i = 0; i < 300; ++i, driver.run_for(10)) {
    const int state = driver.byte(1, status::kBucketStates + 2);
    if (seen.empty() || seen.back() != state) seen.push_back(state);
  }
  // Sampling begins only after the cycle starts, so 15 is the first state seen.
  EXPECT_EQ(seen, (std::vector<int>{15, 16, 17, 18})) << "waits for the weight";
  driver.unit.calibration().weight_placed();
  driver.run_for(1000);
  driver.unit.calibration().weight_removed();
  driver.run_for(2000);
  EXPECT_EQ(driver.byte(1, status::kBucketStates + 2), before);
}

TEST(SimWeighingUnit, ReportsItsSystemValuesOnPage1) {
  UnitDriver driver;
  const DataBlock page = driver.page(1);
  EXPECT_EQ(read_u16_be(page, status::kSoftwareVersion), 3016);
  EXPECT_EQ(std::string(page.begin() + status::kSoftwareDate, page.begin() + status::kSoftwareDate + 12),
            "May 12 2008 ");
  // After command 13 with b 1 and c 3, the bucket words show converter counts rather than grams,
  // so 7100 g written into the state reads as 25 + 3955.
  driver.command(13, 1, 3);  // the calibration screen wants converter counts
  driver.unit.state().bucket_values_g[0] = 7100;
  EXPECT_EQ(driver.signed_word(1, status::kBucketValues), 25 + 3955);
}

TEST(SimWeighingUnit, ResetSequenceClearsErrorsUntilTheConsoleEndsIt) {
  UnitDriver driver;
  driver.unit.state().unit_error = UnitError{3, 13, true};
  driver.unit.state().alarm_bits = 0x0004;
  // Command 7 action 5 clears the error and the alarm and enters the reset state, which holds
  // until command 14 with b 9 and c 4.
  driver.command(7, 5);
  EXPECT_EQ(driver.byte(0, status::kUnitErrorPresent), 0);
  EXPECT_EQ(driver.word(0, status::kAlarmWord), 0);
  EXPECT_TRUE(driver.unit.state().reset_state);
  driver.command(14, 9, 4);
  EXPECT_FALSE(driver.unit.state().reset_state);
}

TEST(SimWeighingUnit, DropsTheParameterRequestOnceTheConsoleHasStoredTheBlock) {
  UnitDriver driver;
  driver.unit.state().parameter_request = true;
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x02, 0x02);
  const auto parameters = driver.command(3);
  EXPECT_EQ(reply_kind(parameters), "block 4/0");
  // Command 3 leaves the request bit set; only command 4, which gets no reply, clears it.
  EXPECT_EQ(parameters, driver.command(3)) << "the parameter block is stable";
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x02, 0x02);
  driver.command(4);
  EXPECT_EQ(driver.byte(0, status::kRequestByte) & 0x02, 0);
}

TEST(SimWeighingUnit, SilentUnitNeitherAnswersNorActs) {
  UnitDriver driver;
  driver.unit.state().silent = true;
  EXPECT_TRUE(driver.command(1, 0).empty());
  EXPECT_TRUE(driver.command(13, 9, 11).empty());
  EXPECT_TRUE(driver.block(1, 0, DataBlock{}).empty());
  driver.unit.state().silent = false;
  // Command 13 with b 9 and c 11 would set fault bit 0x08, so a clear bit shows it was not acted
  // on while silent.
  EXPECT_EQ(driver.byte(0, status::kFaultByte) & 0x08, 0);
}

TEST(SimWeighingUnit, SurvivesEveryCommandWithAnyArguments) {
  UnitConfig config;
  // The config is not the quiet one, and a pack interval is set, so run_for advances a unit that
  // is not held still.
  config.pack_interval = PackInterval{10, 20};
  UnitDriver driver(config);
  driver.send_program(1000);
  // Every command 0..255 is tried with each pair of these edge values and three d values: 256 × 15
  // × 15 × 3 = 172,800 commands.
  const uint8_t edges[] = {0, 1, 2, 3, 4, 9, 10, 11, 15, 16, 17, 45, 46, 128, 255};
  for (int a = 0; a < 256; ++a) {
    for (const uint8_t b : edges) {
      for (const uint8_t c : edges) {
        for (const uint16_t d : {uint16_t{0}, uint16_t{1}, uint16_t{0xFFFF}}) {
          const auto reply = driver.command(static_cast<uint8_t>(a), b, c, d);
          // ASSERT stops at the first bad reply instead of flooding the log with the same failure.
          ASSERT_TRUE(reply.empty() || reply.size() == 1 || is_valid_block_frame(reply));
        }
      }
      // After each b, a block of type a and number b is sent and the clock runs 20 ms, so the
      // commands meet pending blocks and running state.
      driver.block(static_cast<uint8_t>(a), b, DataBlock{});
      driver.run_for(20);
    }
  }
  // Silent is cleared before the last poll, so the final check does not depend on what the loops
  // left behind.
  driver.unit.state().silent = false;
  EXPECT_EQ(reply_kind(driver.command(1, 0)), "block 3/0");
}

}  // namespace
}  // namespace sim
