// Named byte-order helpers. Files written by the console are little-endian;
// everything on the serial line and inside the unit's data blocks is
// big-endian. Records are always read and written field by field through
// these, never by casting a struct over bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bytes {

inline uint16_t read_u16_le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t read_u16_be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t read_i16_le(const uint8_t* p) { return static_cast<int16_t>(read_u16_le(p)); }
inline int16_t read_i16_be(const uint8_t* p) { return static_cast<int16_t>(read_u16_be(p)); }
inline uint32_t read_u32_le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t read_u32_be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline int32_t read_i32_le(const uint8_t* p) { return static_cast<int32_t>(read_u32_le(p)); }
inline int32_t read_i32_be(const uint8_t* p) { return static_cast<int32_t>(read_u32_be(p)); }

inline void write_u16_le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_u16_be(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void write_u32_le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void write_u32_be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace bytes
