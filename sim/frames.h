// The two frame kinds of the line, built and checked as pure functions over
// byte spans.
//
// Command frame, 7 bytes: '1', command, b, c, d high, d low, and the sum of
// bytes 0..5 modulo 256.
// Block frame, 134 bytes (both directions): '2', type, number high, number
// low, 128 data bytes, and the sum modulo 65536 of the 66 big-endian words
// formed by bytes 0..131, high byte first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "link/protocol_constants.h"

namespace sim {

using DataBlock = std::array<uint8_t, protocol::kBlockDataSize>;

struct CommandFrame {
  uint8_t command = 0;
  uint8_t b = 0;
  uint8_t c = 0;
  uint16_t d = 0;
};

struct BlockFrame {
  uint8_t type = 0;
  uint16_t number = 0;
  DataBlock data{};
};

uint8_t command_checksum(std::span<const uint8_t> frame);
uint16_t block_checksum(std::span<const uint8_t> frame);

// True when the span is exactly one frame of that kind with a right checksum.
bool is_valid_command_frame(std::span<const uint8_t> frame);
bool is_valid_block_frame(std::span<const uint8_t> frame);

std::vector<uint8_t> encode_command_frame(const CommandFrame& frame);
std::vector<uint8_t> encode_block_frame(const BlockFrame& frame);

// Decoding expects a frame already found valid.
CommandFrame decode_command_frame(std::span<const uint8_t> frame);
BlockFrame decode_block_frame(std::span<const uint8_t> frame);

}  // namespace sim
