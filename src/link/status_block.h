// The unit's 128-byte status block, as the latest good status reply carried
// it. Words and the one long are big-endian.
#pragma once

#include <array>
#include <cstdint>

namespace unit_link {

std::array<uint8_t, 128>& StatusBlock();
int16_t StatusWord(int offset);
int32_t StatusLong(int offset);
uint8_t StatusByte(int offset);
void SetStatusByte(int offset, uint8_t value);

}  // namespace unit_link
