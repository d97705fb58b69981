#include "link/status_block.h"

#include "formats/byte_order.h"

namespace unit_link {
namespace {

std::array<uint8_t, 128> status_block{};

bool Inside(int offset, int size) { return offset >= 0 && offset + size <= 128; }

}  // namespace

std::array<uint8_t, 128>& StatusBlock() { return status_block; }

int16_t StatusWord(int offset) {
  return Inside(offset, 2) ? bytes::read_i16_be(status_block.data() + offset) : 0;
}

int32_t StatusLong(int offset) {
  return Inside(offset, 4) ? bytes::read_i32_be(status_block.data() + offset) : 0;
}

uint8_t StatusByte(int offset) { return Inside(offset, 1) ? status_block[static_cast<std::size_t>(offset)] : 0; }

void SetStatusByte(int offset, uint8_t value) {
  if (Inside(offset, 1)) status_block[static_cast<std::size_t>(offset)] = value;
}

}  // namespace unit_link
