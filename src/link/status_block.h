// The unit's 128-byte status block, as the latest good status reply carried
// it. Words and the one long are big-endian; an offset outside the block
// reads 0.
#pragma once

#include <array>
#include <cstdint>

namespace unit_link {

class UnitStatus {
 public:
  std::array<uint8_t, 128>& bytes() { return bytes_; }
  const std::array<uint8_t, 128>& bytes() const { return bytes_; }
  int16_t Word(int offset) const;
  int32_t Long(int offset) const;
  uint8_t Byte(int offset) const;
  void SetByte(int offset, uint8_t value);

 private:
  std::array<uint8_t, 128> bytes_{};
};

// The status block of the console's link.
std::array<uint8_t, 128>& StatusBlock();
int16_t StatusWord(int offset);
int32_t StatusLong(int offset);
uint8_t StatusByte(int offset);
void SetStatusByte(int offset, uint8_t value);

}  // namespace unit_link
