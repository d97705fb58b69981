/*
 * Derives the values that several parts of the model read from MachineState: the bucket counts
 * clamped to 1..16, the mask of usable buckets, the conversion of weight units to grams, and the
 * phase bits of status word 0.
 */
#include "machine_state.h"

#include <algorithm>

namespace sim {

int configured_bucket_count(const MachineState& state) {
  return std::clamp<int>(state.machine_words[machine_word::kLanes], 1, kBucketCount);
}

int discharge_bucket_count(const MachineState& state) {
  const int from_program = state.nominal_buckets;
  // A nominal count from the program overrides machine word 2. For example, a program value of 0,
  // word 2 at 20 and 12 configured lanes gives 12.
  const int nominal = from_program > 0 ? from_program : state.machine_words[machine_word::kNominalBuckets];
  return std::clamp(nominal, 1, configured_bucket_count(state));
}

uint16_t active_bucket_mask(const MachineState& state) {
  const int count = configured_bucket_count(state);
  // A count of 5 gives 0x001F, so buckets switched on beyond the configured ones are masked out.
  const uint32_t configured = (1u << count) - 1u;
  return static_cast<uint16_t>(configured & state.buckets_on);
}

int32_t weight_units_to_grams(const MachineState& state, int32_t units) {
  // Accumulation programs count 1/32 kg.
  return state.accumulation_program ? units * 1000 / 32 : units;
}

void set_phase(MachineState& state, uint8_t phase_code) {
  // Only bits 8..11 change. Phase 6 becomes 0x0600 and the lane and count flags keep their values.
  state.flags_word =
      static_cast<uint16_t>((state.flags_word & ~machine_flags::kPhaseMask) |
                            ((phase_code << machine_flags::kPhaseShift) & machine_flags::kPhaseMask));
}

}  // namespace sim
