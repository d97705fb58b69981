// The blocks the unit hands out on request and the defaults it starts with.
#pragma once

#include <cstdint>

#include "machine_state.h"

namespace sim {

// Settings block words (block type 6) that the basic settings screen edits;
// each is written back with command 17 and the same item number.
namespace settings_word {
constexpr int kBucketCloseTimeMs = 3;
constexpr int kAutoTareInterval = 5;
constexpr int kTimeWeightG = 6;
constexpr int kProductWeightG = 7;
constexpr int kProductFillTimeMs = 8;
constexpr int kBufferCloseTimeMs = 13;
}  // namespace settings_word

bool is_settings_item(int item);

// A freshly started unit: defaults for every block, word and state.
MachineState initial_machine_state(uint16_t protocol_version);

// The parameter block (type 4): the unit's own parameters, stable for a run.
DataBlock default_parameter_block();

// Machine data generated for a program that arrived without its own.
DataBlock default_machine_data(uint16_t target_weight);

DataBlock encode_settings_block(const MachineState& state);

}  // namespace sim
