/*
 * Builds and checks the frames the console sends. A command frame closes with an 8-bit byte sum,
 * and a block frame closes with a 16-bit sum of big-endian words, which BlockChecksumOk also
 * checks on the unit's block replies.
 */
#include "link/frames.h"

#include "formats/byte_order.h"

namespace unit_link {

CommandFrame BuildCommandFrame(uint8_t a, uint8_t b, uint8_t c, uint16_t d) {
  CommandFrame frame{protocol::kCommandStart, a, b, c, static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d), 0};
  unsigned sum = 0;
  for (std::size_t i = 0; i < 6; ++i) sum += frame[i];
  // Only the low byte of the sum is kept: bytes 0..5 adding to 300 store 44.
  frame[6] = static_cast<uint8_t>(sum);
  return frame;
}

uint16_t BlockChecksum(std::span<const uint8_t> frame) {
  unsigned sum = 0;
  // Stops at the checksum offset or where a whole word no longer fits, so a span shorter than a
  // frame sums only its complete words.
  for (std::size_t i = 0; i < protocol::kBlockChecksumOffset && i + 1 < frame.size(); i += 2)
    sum += bytes::read_u16_be(frame.data() + i);
  return static_cast<uint16_t>(sum);
}

void CompleteBlockFrame(BlockFrame& frame, uint8_t type, uint16_t number) {
  frame[0] = protocol::kBlockStart;
  frame[1] = type;
  bytes::write_u16_be(frame.data() + 2, number);
  // The checksum is written last because it covers the header bytes 0..3 just filled in.
  bytes::write_u16_be(frame.data() + protocol::kBlockChecksumOffset, BlockChecksum(frame));
}

bool BlockChecksumOk(std::span<const uint8_t> reply) {
  if (reply.size() < protocol::kBlockFrameSize) return false;
  return BlockChecksum(reply) == bytes::read_u16_be(reply.data() + protocol::kBlockChecksumOffset);
}

}  // namespace unit_link
