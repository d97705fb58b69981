/*
 * Runs each bucket's calibration as a walk through a fixed table of steps, with one cycle per
 * bucket. start saves the bucket's prior state and enters step 0. advance, called repeatedly with
 * the current time, moves each active cycle to its next step once its time has passed or its
 * weight event has arrived, and restores the bucket after the last step. Entering a step writes
 * its state code and bucket value into the shared MachineState, which is how the rest of the unit
 * sees the cycle.
 */
#include "calibration.h"

namespace sim {

namespace {

enum class StepEnd { after_time, weight_placed, weight_removed };

struct Step {
  uint8_t state_code = 0;
  StepEnd end = StepEnd::after_time;
  int64_t duration_ms = 0;
  bool weight_on = false;
};

// Steps that wait for a weight have duration 0; they end through the weight flags or wait_ms_.
// Steps marked weight_on show the reference weight as the bucket value.
constexpr std::array<Step, 7> kSteps{{
    {bucket_state::kWaitForCalibration, StepEnd::after_time, 400, false},
    {bucket_state::kCalibrating, StepEnd::after_time, 400, false},
    {bucket_state::kTareForCalibration, StepEnd::after_time, 400, false},
    {bucket_state::kCalibrationWeightWanted, StepEnd::weight_placed, 0, false},
    {bucket_state::kProcessingCalibrationWeight, StepEnd::after_time, 600, true},
    {bucket_state::kRemoveCalibrationWeight, StepEnd::weight_removed, 0, true},
    {bucket_state::kCalibrated, StepEnd::after_time, 800, false},
}};

}  // namespace

void CalibrationCycles::start(MachineState& state, int bucket, int64_t now_ms) {
  auto& cycle = cycles_[static_cast<std::size_t>(bucket)];
  // Restarting an active cycle keeps the state saved at its first start, so stop later restores
  // the state from before calibration, not a calibration state code.
  if (!cycle.active) cycle.state_before = state.bucket_states[static_cast<std::size_t>(bucket)];
  cycle.active = true;
  cycle.weight_placed = false;
  cycle.weight_removed = false;
  enter_step(state, static_cast<std::size_t>(bucket), 0, now_ms);
}

// On an idle bucket this does nothing, so stop_all touches only buckets with an active cycle. This
// path does not count as a completed calibration.
void CalibrationCycles::stop(MachineState& state, int bucket) {
  auto& cycle = cycles_[static_cast<std::size_t>(bucket)];
  if (!cycle.active) return;
  cycle.active = false;
  state.bucket_states[static_cast<std::size_t>(bucket)] = cycle.state_before;
  state.bucket_values_g[static_cast<std::size_t>(bucket)] = 0;
}

void CalibrationCycles::stop_all(MachineState& state) {
  for (int bucket = 0; bucket < kBucketCount; ++bucket) stop(state, bucket);
}

void CalibrationCycles::weight_placed() {
  for (auto& cycle : cycles_)
    if (cycle.active && kSteps[cycle.step].end == StepEnd::weight_placed) cycle.weight_placed = true;
}

void CalibrationCycles::weight_removed() {
  for (auto& cycle : cycles_)
    if (cycle.active && kSteps[cycle.step].end == StepEnd::weight_removed) cycle.weight_removed = true;
}

void CalibrationCycles::advance(MachineState& state, int64_t now_ms) {
  for (std::size_t bucket = 0; bucket < cycles_.size(); ++bucket) {
    auto& cycle = cycles_[bucket];
    if (!cycle.active) continue;
    if (kSteps[cycle.step].end == StepEnd::weight_placed && cycle.weight_placed)
      state.bucket_values_g[bucket] =
          static_cast<int16_t>(state.machine_words[machine_word::kReferenceWeight]);
    // At most one step is entered per bucket per call. After a long gap between calls no step is
    // skipped; each new step starts its timer at now_ms.
    if (!step_done(cycle, now_ms)) continue;
    if (cycle.step + 1 < kSteps.size()) {
      enter_step(state, bucket, cycle.step + 1, now_ms);
      continue;
    }
    // The cycle is over: the unit has new calibration values.
    stop(state, static_cast<int>(bucket));
    ++state.calibration_counter;
    // Only a cycle that reaches the end of the table updates the counter and check word. For
    // example, a check of 0 and bucket index 2 give 0 * 31 + 3 = 3.
    state.calibration_check = static_cast<uint16_t>(state.calibration_check * 31u + bucket + 1u);
  }
}

// Bit b is set for bucket index b. For example, active cycles on indexes 0 and 3 give 0x0009.
uint16_t CalibrationCycles::busy_mask() const {
  uint16_t mask = 0;
  for (std::size_t bucket = 0; bucket < cycles_.size(); ++bucket)
    if (cycles_[bucket].active) mask |= static_cast<uint16_t>(1u << bucket);
  return mask;
}

void CalibrationCycles::enter_step(MachineState& state, std::size_t bucket, std::size_t step,
                                   int64_t now_ms) {
  auto& cycle = cycles_[bucket];
  cycle.step = step;
  cycle.step_started_ms = now_ms;
  state.bucket_states[bucket] = kSteps[step].state_code;
  const bool weight_on = kSteps[step].weight_on;
  state.bucket_values_g[bucket] =
      weight_on ? static_cast<int16_t>(state.machine_words[machine_word::kReferenceWeight]) : 0;
}

bool CalibrationCycles::step_done(const Cycle& cycle, int64_t now_ms) const {
  const Step& step = kSteps[cycle.step];
  const int64_t waited_ms = now_ms - cycle.step_started_ms;
  switch (step.end) {
    case StepEnd::after_time:
      return waited_ms >= step.duration_ms;
    case StepEnd::weight_placed:
      // With wait_ms_ 0 these steps end only on control-channel news. With the 5000 ms default
      // they also end 5 s after the step began.
      return cycle.weight_placed || (wait_ms_ > 0 && waited_ms >= wait_ms_);
    case StepEnd::weight_removed:
      return cycle.weight_removed || (wait_ms_ > 0 && waited_ms >= wait_ms_);
  }
  return false;
}

}  // namespace sim
