// Frames on the line to the weighing unit. The console always speaks first,
// with a 7-byte command frame or a 134-byte block frame; the unit answers
// with the single acknowledgement byte or a 134-byte block reply.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/protocol_constants.h"

namespace unit_link {

using CommandFrame = std::array<uint8_t, protocol::kCommandFrameSize>;
using BlockFrame = std::array<uint8_t, protocol::kBlockFrameSize>;

// '1', a, b, c, d high, d low, sum of bytes 0..5 modulo 256.
CommandFrame BuildCommandFrame(uint8_t a, uint8_t b, uint8_t c, uint16_t d);

// The 16-bit sum of the 66 big-endian words of bytes 0..131.
uint16_t BlockChecksum(std::span<const uint8_t> frame);

// Fills bytes 0..3 ('2', type, number) and the checksum of a block frame
// whose 128 data bytes are already in place.
void CompleteBlockFrame(BlockFrame& frame, uint8_t type, uint16_t number);

// A received block (at least 134 bytes) whose stored checksum matches.
bool BlockChecksumOk(std::span<const uint8_t> reply);

}  // namespace unit_link
