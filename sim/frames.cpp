/*
 * Builds, checks and decodes the two frame layouts. Each checksum is taken over the frame's own
 * bytes, so encoding fills every other field before writing the checksum, and validation
 * recomputes it and compares.
 */
#include "frames.h"

#include <algorithm>

#include "byte_order.h"

namespace sim {

using protocol::kBlockChecksumOffset;
using protocol::kBlockDataOffset;
using protocol::kBlockDataSize;
using protocol::kBlockFrameSize;
using protocol::kCommandFrameSize;

uint8_t command_checksum(std::span<const uint8_t> frame) {
  unsigned sum = 0;
  // The last byte, the checksum itself, is left out. For example, bytes 0x31, 0x01, 0, 0, 0, 0x02
  // sum to 0x34.
  for (std::size_t i = 0; i + 1 < kCommandFrameSize; ++i) sum += frame[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

uint16_t block_checksum(std::span<const uint8_t> frame) {
  unsigned sum = 0;
  // Words start at offsets 0, 2, ..., 130. Their sum fits in unsigned and is then cut to 16 bits:
  // 0xFFFF plus 0x0002 gives 0x0001.
  for (std::size_t i = 0; i < kBlockChecksumOffset; i += 2) sum += read_u16_be(frame, i);
  return static_cast<uint16_t>(sum & 0xFFFF);
}

bool is_valid_command_frame(std::span<const uint8_t> frame) {
  // The size is tested first, so a short span is never indexed past its end.
  return frame.size() == kCommandFrameSize && frame[0] == protocol::kCommandStart &&
         frame[kCommandFrameSize - 1] == command_checksum(frame);
}

bool is_valid_block_frame(std::span<const uint8_t> frame) {
  return frame.size() == kBlockFrameSize && frame[0] == protocol::kBlockStart &&
         read_u16_be(frame, kBlockChecksumOffset) == block_checksum(frame);
}

std::vector<uint8_t> encode_command_frame(const CommandFrame& frame) {
  std::vector<uint8_t> bytes(kCommandFrameSize, 0);
  bytes[0] = protocol::kCommandStart;
  bytes[1] = frame.command;
  bytes[2] = frame.b;
  bytes[3] = frame.c;
  write_u16_be(bytes, 4, frame.d);
  // The checksum byte is still zero here and lies outside the summed range, so computing over the
  // whole vector is correct.
  bytes[6] = command_checksum(bytes);
  return bytes;
}

std::vector<uint8_t> encode_block_frame(const BlockFrame& frame) {
  std::vector<uint8_t> bytes(kBlockFrameSize, 0);
  bytes[0] = protocol::kBlockStart;
  bytes[1] = frame.type;
  write_u16_be(bytes, 2, frame.number);
  std::copy(frame.data.begin(), frame.data.end(), bytes.begin() + kBlockDataOffset);
  // Bytes 132 and 133 are still zero while summing, and they are not summed in any case.
  write_u16_be(bytes, kBlockChecksumOffset, block_checksum(bytes));
  return bytes;
}

// Nothing is checked here, so a span shorter than a command frame reads past its end.
CommandFrame decode_command_frame(std::span<const uint8_t> frame) {
  CommandFrame decoded;
  decoded.command = frame[1];
  decoded.b = frame[2];
  decoded.c = frame[3];
  decoded.d = read_u16_be(frame, 4);
  return decoded;
}

BlockFrame decode_block_frame(std::span<const uint8_t> frame) {
  BlockFrame decoded;
  decoded.type = frame[1];
  decoded.number = read_u16_be(frame, 2);
  // Reads a fixed 128 bytes from offset kBlockDataOffset, so the span must be a whole block frame.
  std::copy_n(frame.begin() + kBlockDataOffset, kBlockDataSize, decoded.data.begin());
  return decoded;
}

}  // namespace sim
