// Cutting a received byte stream into frames and skipped runs.
#include "frame_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames.h"

namespace sim {
namespace {

// A command-1 frame carrying the page in its third byte, which describe shows as "C:<page>".
std::vector<uint8_t> poll_frame(uint8_t page) { return encode_command_frame(CommandFrame{1, page, 0, 0}); }

std::vector<uint8_t> status_block() {
  // Data chosen so that neither checksum byte is a start byte.
  DataBlock data{};
  data[0] = 0x10;
  return encode_block_frame(BlockFrame{3, 0, data});
}

// Concatenates the parts in order into one stream.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// "C:<first data byte>" for a command, "B:<type>" for a block, "S:<count>" for skipped bytes.
std::string describe(const std::vector<RawFrame>& frames) {
  std::string text;
  for (const RawFrame& frame : frames) {
    if (!text.empty()) text += ' ';
    switch (frame.kind) {
      case FrameKind::command:
        // Byte 2 is the first byte after the start byte and the command number; for a block, byte
        // 1 is its type.
        text += "C:" + std::to_string(frame.bytes[2]);
        break;
      case FrameKind::block:
        text += "B:" + std::to_string(frame.bytes[1]);
        break;
      case FrameKind::skipped:
        text += "S:" + std::to_string(frame.bytes.size());
        break;
    }
  }
  return text;
}

struct StreamCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string expected;
};

TEST(SimFrameParser, FindsFramesBetweenStrayAndBrokenBytes) {
  const auto poll = poll_frame(2);
  auto bad_poll = poll;
  // Flipping the low bit of byte 6 breaks the poll's checksum, so all seven bytes come out as one
  // skipped run.
  bad_poll[6] ^= 0x01;
  auto bad_block = status_block();
  // One changed data byte turns the whole 134-byte block into a single skipped run.
  bad_block[50] ^= 0x10;
  // None of 0x00, 0xFF and 0x78 is a start byte, so they are skipped as one run; a stray '1'
  // begins a would-be command whose checksum fails, so only that one byte is skipped and the poll
  // behind it is still found.
  const std::vector<StreamCase> cases{
      {"one poll", poll, "C:2"},
      {"resync byte before a poll", join({{'x'}, poll}), "S:1 C:2"},
      {"noise between two polls", join({poll, {0x00, 0xFF, 0x78}, poll_frame(1)}), "C:2 S:3 C:1"},
      {"a block", status_block(), "B:3"},
      {"bad checksum, then a good poll", join({bad_poll, poll_frame(1)}), "S:7 C:1"},
      {"stray '1' hides the start of a poll", join({{'1'}, poll}), "S:1 C:2"},
      {"broken block, then a poll", join({bad_block, poll}), "S:134 C:2"},
  };
  for (const auto& c : cases) {
    FrameParser parser;
    std::vector<RawFrame> frames;
    parser.feed(c.bytes, 0, frames);
    EXPECT_EQ(describe(frames), c.expected) << c.name;
    // No case may leave a partial frame waiting in the parser.
    EXPECT_EQ(parser.pending_size(), 0u) << c.name;
  }
}

TEST(SimFrameParser, AssemblesAFrameFedOneByteAtATime) {
  FrameParser parser;
  std::vector<RawFrame> frames;
  const auto block = status_block();
  // Each call passes one byte with its index as the time in milliseconds, so the frame builds up
  // over 134 feeds.
  for (std::size_t i = 0; i < block.size(); ++i)
    parser.feed(std::span(&block[i], 1), static_cast<int64_t>(i), frames);
  EXPECT_EQ(describe(frames), "B:3");
  // The emitted frame holds every byte of the block, start byte and checksum included.
  EXPECT_EQ(frames[0].bytes, block);
}

TEST(SimFrameParser, GivesUpAStalledPartialFrameAndKeepsWhatFollowsIt) {
  FrameParser parser;
  std::vector<RawFrame> frames;
  // A stray '2' makes the parser wait for a block; the poll behind it is
  // found once the partial block has stalled.
  parser.feed(join({{'2'}, poll_frame(0)}), 1000, frames);
  EXPECT_TRUE(frames.empty());
  ASSERT_TRUE(parser.stall_deadline_ms().has_value());
  // The deadline is the time of the feed that began the partial frame plus kStallLimitMs.
  EXPECT_EQ(*parser.stall_deadline_ms(), 1000 + FrameParser::kStallLimitMs);

  // Expiry needs a time strictly past the deadline: at exactly 1000 + kStallLimitMs nothing is
  // given up, one millisecond later it is.
  parser.expire(1000 + FrameParser::kStallLimitMs, frames);
  EXPECT_TRUE(frames.empty()) << "not stalled before the limit has passed";
  parser.expire(1001 + FrameParser::kStallLimitMs, frames);
  // Only the stray '2' is skipped; the seven poll bytes behind it are parsed again and found.
  EXPECT_EQ(describe(frames), "S:1 C:0");
  EXPECT_FALSE(parser.stall_deadline_ms().has_value());
}

TEST(SimFrameParser, SurvivesEveryByteValueInLongRandomStreams) {
  FrameParser parser;
  std::vector<RawFrame> frames;
  // A fixed-seed linear congruential generator gives the same 20000 bytes on every run; bits 16 to
  // 23 of each state become the byte.
  uint32_t seed = 12345;
  std::vector<uint8_t> noise(20000);
  for (auto& byte : noise) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  parser.feed(noise, 0, frames);
  // All the noise was fed at time 0, so at 10000 ms any partial frame it left is past its stall
  // limit.
  parser.expire(10000, frames);
  EXPECT_EQ(parser.pending_size(), 0u);
  frames.clear();
  // A clean poll after the noise is found on its own, so nothing from the noise carries over.
  parser.feed(poll_frame(1), 20000, frames);
  EXPECT_EQ(describe(frames), "C:1");
}

}  // namespace
}  // namespace sim
