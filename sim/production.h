// The running weigher: in automatic operation with a program it fills the
// buckets, picks a combination, and discharges a pack on lane A or B
// (alternating when both lanes run) every few hundred milliseconds. It also
// keeps the phase code and the bucket states in step with the machine's
// condition (hand operation, emptying, reset, no program, ...).
//
// With production disabled nothing here runs: the values only change through
// the console's commands and the control channel.
#pragma once

#include <cstdint>

#include "machine_state.h"
#include "random_source.h"

namespace sim {

struct PackInterval {
  int64_t min_ms = 400;
  int64_t max_ms = 800;
};

class Production {
 public:
  Production(uint64_t seed, PackInterval interval) : random_(seed), interval_(interval) {}

  void set_interval(PackInterval interval) { interval_ = interval; }
  PackInterval interval() const { return interval_; }

  // Moves the machine on to now_ms. Buckets in busy_buckets (calibrating,
  // taring, ...) are left alone.
  void advance(MachineState& state, uint16_t busy_buckets, int64_t now_ms);

 private:
  enum class Condition { running, switched_off, hand, emptying, reset, no_program, counts_reached };

  static Condition condition_of(const MachineState& state);
  void show_condition(MachineState& state, Condition condition, uint16_t busy_buckets, int64_t now_ms);
  void make_pack(MachineState& state, uint16_t busy_buckets, int64_t now_ms);
  int choose_lane(const MachineState& state);
  uint16_t choose_combination(uint16_t available, int count);
  int32_t fill_weight_g(const MachineState& state) const;
  int64_t next_interval_ms();

  RandomSource random_;
  PackInterval interval_{};
  int64_t next_pack_ms_ = -1;
  int64_t discharging_until_ms_ = 0;
  int last_lane_ = kLaneB;
};

}  // namespace sim
