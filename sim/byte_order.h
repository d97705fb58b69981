// Big-endian byte helpers for the serial line. Every number inside a frame or
// a data block travels high byte first; these helpers are the only place that
// knows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

inline uint16_t read_u16_be(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline int16_t read_i16_be(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<int16_t>(read_u16_be(bytes, offset));
}

inline uint32_t read_u32_be(std::span<const uint8_t> bytes, std::size_t offset) {
  return (static_cast<uint32_t>(read_u16_be(bytes, offset)) << 16) | read_u16_be(bytes, offset + 2);
}

inline void write_u16_be(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

inline void write_i16_be(std::span<uint8_t> bytes, std::size_t offset, int16_t value) {
  write_u16_be(bytes, offset, static_cast<uint16_t>(value));
}

inline void write_u32_be(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  write_u16_be(bytes, offset, static_cast<uint16_t>(value >> 16));
  write_u16_be(bytes, offset + 2, static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace sim
