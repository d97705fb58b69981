#include "link/frames.h"

#include <gtest/gtest.h>

#include "link/link_transfer.h"
#include "link/reply_receiver.h"

namespace unit_link {
namespace {

TEST(CommandFrames, BytesAndChecksum) {
  EXPECT_EQ(BuildCommandFrame(7, 5, 0, 0), (CommandFrame{0x31, 0x07, 0x05, 0x00, 0x00, 0x00, 0x3D}));
  // d = -1 is carried as FF FF and counted in the checksum.
  EXPECT_EQ(BuildCommandFrame(18, 5, 0, 0xFFFF), (CommandFrame{0x31, 18, 5, 0, 0xFF, 0xFF, 0x46}));
  EXPECT_EQ(BuildCommandFrame(17, 1, 0, 1234), (CommandFrame{0x31, 17, 1, 0, 0x04, 0xD2, 0x19}));
}

TEST(BlockFrames, ChecksumOverTheWordsAndItsCheck) {
  BlockFrame frame{};
  CompleteBlockFrame(frame, 1, 0);
  EXPECT_EQ(frame[0], 0x32);
  EXPECT_EQ(frame[1], 0x01);
  EXPECT_EQ(frame[132], 0x32);
  EXPECT_EQ(frame[133], 0x01);
  EXPECT_TRUE(BlockChecksumOk(frame));

  frame[4 + 127] = 0xFF;  // the last data byte is the low byte of a word
  EXPECT_FALSE(BlockChecksumOk(frame));
  CompleteBlockFrame(frame, 3, 2);
  EXPECT_EQ((frame[132] << 8) | frame[133], 0x3203 + 0x0002 + 0x00FF);
  EXPECT_TRUE(BlockChecksumOk(frame));
  EXPECT_FALSE(BlockChecksumOk(std::span<const uint8_t>(frame.data(), 133)));  // truncated
}

TEST(CommandAnswers, FirstByteDecidesSuccess) {
  struct Case {
    int16_t state;
    int16_t count;
    uint8_t first;
    FirstByte expected;
  };
  const Case cases[] = {
      {RX_WAITING, 0, 0, FirstByte::Waiting},
      {RX_WAITING, 1, '2', FirstByte::BlockReply},
      {RX_WAITING, 1, 0xA5, FirstByte::Acknowledged},
      {RX_WAITING, 1, 'x', FirstByte::Failed},  // a byte came, but not an answer
      {RX_TIMEOUT, 0, 0, FirstByte::Failed},
      {RX_LINE_ERROR, 1, '2', FirstByte::Failed},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyFirstByte(c.state, c.count, c.first), c.expected) << c.first;
}

}  // namespace
}  // namespace unit_link
