// The machine configuration as the weighing unit receives it: numbered
// machine words, sent one at a time in a fixed order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/machine_config.h"

namespace service {

// How a value travels: one word; a flag as 0xFFFF (on) or 0 (off); a 32-bit
// value as two words, the quotient and the remainder of a division by 65536,
// at the row's index and the next.
enum class MachineWordKind : uint8_t { Word, Flag, Long };

struct MachineWordRow {
  uint8_t index = 0;
  MachineWordKind kind = MachineWordKind::Word;
  int32_t (*value)(const formats::MachineConfig&) = nullptr;
  const char* name = "";  // the field's name, as the operator is told it
};

// The rows in the order they are sent.
std::span<const MachineWordRow> MachineWordRows();

// One word as it arrives at the unit.
struct MachineWord {
  uint8_t index = 0;
  uint16_t value = 0;
  bool operator==(const MachineWord&) const = default;
};

// The rows expanded into the words the unit receives, in order.
std::vector<MachineWord> MachineWordsOf(const formats::MachineConfig& config);

}  // namespace service
