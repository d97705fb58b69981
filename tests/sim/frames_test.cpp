// Frame building and checking over plain byte arrays.
#include "frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

// The checksum is the low byte of the sum of the six bytes before it: 0x31 + 0x07 + 0x05 = 0x3D.
TEST(SimCommandFrame, EncodesTheResetActionWithItsChecksum) {
  EXPECT_EQ(encode_command_frame(CommandFrame{7, 5, 0, 0}),
            (std::vector<uint8_t>{0x31, 0x07, 0x05, 0x00, 0x00, 0x00, 0x3D}));
}

TEST(SimCommandFrame, ValueMinusOneCountsBothBytesInTheChecksum) {
  // The last field is a 16-bit value sent high byte first in bytes 4 and 5; both 0xFF bytes enter
  // the sum, 0x31 + 18 + 5 + 0xFF + 0xFF = 0x246, of which the low byte 0x46 is kept.
  const auto frame = encode_command_frame(CommandFrame{18, 5, 0, 0xFFFF});
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x31, 18, 5, 0, 0xFF, 0xFF,
                                         static_cast<uint8_t>(0x31 + 18 + 5 + 0xFF + 0xFF)}));
  const CommandFrame decoded = decode_command_frame(frame);
  EXPECT_EQ(decoded.command, 18);
  EXPECT_EQ(decoded.b, 5);
  EXPECT_EQ(decoded.d, 0xFFFF);
}

TEST(SimBlockFrame, ZeroProgramBlockHasChecksum3201) {
  const auto frame = encode_block_frame(BlockFrame{1, 0, DataBlock{}});
  // A block frame is 134 bytes: start byte, type, two-byte number, 128 data bytes and the two
  // checksum bytes at 132 and 133.
  ASSERT_EQ(frame.size(), 134u);
  EXPECT_EQ(frame[132], 0x32);
  EXPECT_EQ(frame[133], 0x01);
}

TEST(SimBlockFrame, RoundTripsTypeNumberAndData) {
  DataBlock data{};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  // Number 0x0102 has different high and low bytes, so a swapped byte order would show in the
  // decoded number.
  const auto frame = encode_block_frame(BlockFrame{3, 0x0102, data});
  ASSERT_TRUE(is_valid_block_frame(frame));
  const BlockFrame decoded = decode_block_frame(frame);
  EXPECT_EQ(decoded.type, 3);
  EXPECT_EQ(decoded.number, 0x0102);
  EXPECT_EQ(decoded.data, data);
}

struct ValidityCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool command_valid;
  bool block_valid;
};

// Takes the frame by value, so each case gets its own altered copy and the original stays intact.
std::vector<uint8_t> changed(std::vector<uint8_t> bytes, std::size_t index, uint8_t value) {
  bytes[index] = value;
  return bytes;
}

std::vector<uint8_t> truncated(std::vector<uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

std::vector<uint8_t> extended(std::vector<uint8_t> bytes) {
  bytes.push_back(0);
  return bytes;
}

// Each case is checked by both validators: a frame of one kind never passes as the other, and a
// change in length, start byte, data or checksum fails both.
TEST(SimFrameValidity, AcceptsOnlyWholeFramesWithTheRightStartAndChecksum) {
  const auto poll = encode_command_frame(CommandFrame{1, 0, 0, 0});
  const auto block = encode_block_frame(BlockFrame{3, 0, DataBlock{}});
  // The block-start case also sets the checksum to 0x33, the poll's sum after its start byte
  // becomes 0x32, so only the start byte makes it fail.
  const std::vector<ValidityCase> cases{
      {"poll", poll, true, false},
      {"poll with bad checksum", changed(poll, 6, 0x33), false, false},
      {"poll with changed argument", changed(poll, 2, 1), false, false},
      {"poll one byte short", truncated(poll), false, false},
      {"poll one byte long", extended(poll), false, false},
      {"command with block start", changed(changed(poll, 0, '2'), 6, 0x33), false, false},
      {"block", block, false, true},
      {"block with bad checksum", changed(block, 133, 0x00), false, false},
      {"block with changed data", changed(block, 70, 0x01), false, false},
      {"block one byte short", truncated(block), false, false},
      {"block one byte long", extended(block), false, false},
      {"empty", {}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_command_frame(c.bytes), c.command_valid) << c.name;
    EXPECT_EQ(is_valid_block_frame(c.bytes), c.block_valid) << c.name;
  }
}

}  // namespace
}  // namespace sim
