#include "unit_blocks.h"

#include "byte_order.h"

namespace sim {

bool is_settings_item(int item) {
  switch (item) {
    case settings_word::kBucketCloseTimeMs:
    case settings_word::kAutoTareInterval:
    case settings_word::kTimeWeightG:
    case settings_word::kProductWeightG:
    case settings_word::kProductFillTimeMs:
    case settings_word::kBufferCloseTimeMs:
      return true;
    default:
      return false;
  }
}

MachineState initial_machine_state(uint16_t protocol_version) {
  MachineState state;
  state.protocol_version = protocol_version;
  state.bucket_states.fill(bucket_state::kWaitForProgram);
  state.machine_words[machine_word::kLanes] = 10;
  state.machine_words[machine_word::kNominalBuckets] = 5;
  state.machine_words[machine_word::kReferenceWeight] = 5000;
  state.settings_words[settings_word::kBucketCloseTimeMs] = 800;
  state.settings_words[settings_word::kAutoTareInterval] = 20;
  state.settings_words[settings_word::kTimeWeightG] = 300;
  state.settings_words[settings_word::kProductWeightG] = 100;
  state.settings_words[settings_word::kProductFillTimeMs] = 250;
  state.settings_words[settings_word::kBufferCloseTimeMs] = 1500;
  state.parameter_block = default_parameter_block();
  state.machine_data = default_machine_data(0);
  return state;
}

DataBlock default_parameter_block() {
  // A recognisable, fixed pattern: word i holds 0x5000 + i, and the block
  // starts with the unit's name so a hex dump shows where it came from.
  DataBlock block{};
  for (std::size_t i = 0; i < block.size(); i += 2)
    write_u16_be(block, i, static_cast<uint16_t>(0x5000 + i / 2));
  const char name[] = "WEEGUNIT";
  for (std::size_t i = 0; i + 1 < sizeof name; ++i) block[i] = static_cast<uint8_t>(name[i]);
  return block;
}

DataBlock default_machine_data(uint16_t target_weight) {
  // Learnt values of a fresh program: word 0 the target it was made for,
  // then per bucket a starting feeder time of 300 ms.
  DataBlock block{};
  write_u16_be(block, 0, target_weight);
  for (std::size_t bucket = 0; bucket < kBucketCount; ++bucket) write_u16_be(block, 2 + 2 * bucket, 300);
  return block;
}

DataBlock encode_settings_block(const MachineState& state) {
  DataBlock block{};
  for (std::size_t i = 0; i < state.settings_words.size(); ++i)
    write_u16_be(block, 2 * i, state.settings_words[i]);
  return block;
}

}  // namespace sim
