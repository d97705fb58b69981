/*
 * Bounds-checked readers and a writer over the 128-byte status block, plus free functions that
 * reach the block held by the console link's status poll, so that code outside the poll reads and
 * patches the same bytes.
 */
#include "link/status_block.h"

#include "formats/byte_order.h"
#include "link/console_link.h"

namespace unit_link {
namespace {

// True only when every byte of the field lies in the block: offset 126 with size 2 passes, 127
// with size 2 fails, as does any negative offset.
bool Inside(int offset, int size) { return offset >= 0 && offset + size <= 128; }

}  // namespace

int16_t UnitStatus::Word(int offset) const {
  return Inside(offset, 2) ? bytes::read_i16_be(bytes_.data() + offset) : 0;
}

int32_t UnitStatus::Long(int offset) const {
  return Inside(offset, 4) ? bytes::read_i32_be(bytes_.data() + offset) : 0;
}

uint8_t UnitStatus::Byte(int offset) const { return Inside(offset, 1) ? bytes_[static_cast<std::size_t>(offset)] : 0; }

// An offset outside the block changes nothing and reports nothing.
void UnitStatus::SetByte(int offset, uint8_t value) {
  if (Inside(offset, 1)) bytes_[static_cast<std::size_t>(offset)] = value;
}

std::array<uint8_t, 128>& StatusBlock() { return ConsoleLink().poll.status().bytes(); }
int16_t StatusWord(int offset) { return ConsoleLink().poll.status().Word(offset); }
int32_t StatusLong(int offset) { return ConsoleLink().poll.status().Long(offset); }
uint8_t StatusByte(int offset) { return ConsoleLink().poll.status().Byte(offset); }
void SetStatusByte(int offset, uint8_t value) { ConsoleLink().poll.status().SetByte(offset, value); }

}  // namespace unit_link
