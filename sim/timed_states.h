// Short actions the unit carries out on its own time: a bucket that tares,
// discharges by hand or sets its card zero or gain shows that state for a
// moment and then goes back; the discharge outputs of lanes A and B are
// pulses.
#pragma once

#include <array>
#include <cstdint>

#include "machine_state.h"

namespace sim {

class TimedStates {
 public:
  void hold_bucket(MachineState& state, int bucket, uint8_t state_code, int64_t until_ms);
  void pulse_output(MachineState& state, uint16_t output_bit, int64_t until_ms);
  void cancel_output(MachineState& state, uint16_t output_bit);
  void advance(MachineState& state, int64_t now_ms);
  void cancel_all(MachineState& state);
  // Ends the bucket's held state at once (a calibration cycle started on a
  // bucket still setting its card zero): the bucket shows what it showed
  // before, and the hold's end no longer writes over what comes next.
  void release_bucket(MachineState& state, int bucket);
  // Buckets busy with a held state; production leaves them alone.
  uint16_t busy_mask() const;

 private:
  struct Hold {
    bool active = false;
    uint8_t restore_state = 0;
    int64_t until_ms = 0;
  };
  struct Pulse {
    uint16_t bit = 0;
    int64_t until_ms = 0;
  };
  std::array<Hold, kBucketCount> holds_{};
  std::array<Pulse, 2> pulses_{Pulse{output_bits::kDischargeA, 0}, Pulse{output_bits::kDischargeB, 0}};
};

}  // namespace sim
