// The calibration cycle of one weigh bucket, run by the unit itself once the
// console has started it (command 13, group 2, item = bucket - 1). The bucket
// walks through the states
//   15 wait for calibration, 16 calibrating, 17 tare before calibration,
//   18 calibration weight wanted  - until the weight is placed,
//   19 processing the weight,
//   20 remove the calibration weight - until it is taken off,
//   21 calibrated,
// and then goes back to what it showed before. Placing and removing the
// weight is told through the control channel; without it the unit carries
// on by itself after the wait time (0 = wait for the control channel only).
#pragma once

#include <array>
#include <cstdint>

#include "machine_state.h"

namespace sim {

class CalibrationCycles {
 public:
  static constexpr int64_t kDefaultWaitMs = 5000;

  explicit CalibrationCycles(int64_t wait_ms) : wait_ms_(wait_ms) {}

  void start(MachineState& state, int bucket, int64_t now_ms);
  void stop(MachineState& state, int bucket);
  void stop_all(MachineState& state);
  // Every cycle waiting for it learns that its weight was placed / removed;
  // a cycle at another step ignores the news.
  void weight_placed();
  void weight_removed();
  void advance(MachineState& state, int64_t now_ms);
  uint16_t busy_mask() const;

 private:
  struct Cycle {
    bool active = false;
    std::size_t step = 0;
    int64_t step_started_ms = 0;
    bool weight_placed = false;
    bool weight_removed = false;
    uint8_t state_before = 0;
  };

  void enter_step(MachineState& state, std::size_t bucket, std::size_t step, int64_t now_ms);
  bool step_done(const Cycle& cycle, int64_t now_ms) const;

  std::array<Cycle, kBucketCount> cycles_{};
  int64_t wait_ms_ = kDefaultWaitMs;
};

}  // namespace sim
