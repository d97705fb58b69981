/*
 * Keeps per-bucket held states and the two discharge pulses, each with an end time; advance()
 * undoes whatever has expired, and busy_mask() tells production which buckets are held.
 */
#include "timed_states.h"

namespace sim {

void TimedStates::hold_bucket(MachineState& state, int bucket, uint8_t state_code, int64_t until_ms) {
  auto& hold = holds_[static_cast<std::size_t>(bucket)];
  auto& shown = state.bucket_states[static_cast<std::size_t>(bucket)];
  // Only the first hold records what to restore, so a new hold on a held bucket extends it and
  // still returns to the state before both.
  if (!hold.active) hold.restore_state = shown;
  hold.active = true;
  hold.until_ms = until_ms;
  shown = state_code;
}

void TimedStates::pulse_output(MachineState& state, uint16_t output_bit, int64_t until_ms) {
  for (auto& pulse : pulses_) {
    // Bits other than the two discharge outputs match no pulse and are not set.
    if (pulse.bit != output_bit) continue;
    pulse.until_ms = until_ms;
    state.outputs |= output_bit;
  }
}

void TimedStates::cancel_output(MachineState& state, uint16_t output_bit) {
  for (auto& pulse : pulses_)
    if (pulse.bit == output_bit) pulse.until_ms = 0;
  state.outputs &= static_cast<uint16_t>(~output_bit);
}

void TimedStates::advance(MachineState& state, int64_t now_ms) {
  for (std::size_t bucket = 0; bucket < holds_.size(); ++bucket) {
    auto& hold = holds_[bucket];
    if (!hold.active || now_ms < hold.until_ms) continue;
    hold.active = false;
    state.bucket_states[bucket] = hold.restore_state;
  }
  for (auto& pulse : pulses_) {
    // An end time of 0 marks an idle pulse.
    if (pulse.until_ms == 0 || now_ms < pulse.until_ms) continue;
    pulse.until_ms = 0;
    state.outputs &= static_cast<uint16_t>(~pulse.bit);
  }
}

void TimedStates::cancel_all(MachineState& state) {
  for (std::size_t bucket = 0; bucket < holds_.size(); ++bucket) {
    if (holds_[bucket].active) state.bucket_states[bucket] = holds_[bucket].restore_state;
    holds_[bucket].active = false;
  }
  // Cancelling clears each discharge output even when its pulse was idle.
  for (auto& pulse : pulses_) cancel_output(state, pulse.bit);
}

void TimedStates::release_bucket(MachineState& state, int bucket) {
  auto& hold = holds_[static_cast<std::size_t>(bucket)];
  if (hold.active) state.bucket_states[static_cast<std::size_t>(bucket)] = hold.restore_state;
  hold.active = false;
}

uint16_t TimedStates::busy_mask() const {
  uint16_t mask = 0;
  for (std::size_t bucket = 0; bucket < holds_.size(); ++bucket)
    if (holds_[bucket].active) mask |= static_cast<uint16_t>(1u << bucket);
  return mask;
}

}  // namespace sim
