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

// How heavy the packs of a gram program come out. Without `drawn` a pack is
// 1 to 8 g over the target, evenly. With it, the weight over the target is
// drawn from a normal distribution (mean give_away_g, standard deviation
// spread_g, rounded to the gram), and a share of the packs (underweight_rate)
// comes out 1 to underweight_g grams under the target instead, as a weigher
// does when a bucket sticks.
struct PackWeights {
  bool drawn = false;
  double give_away_g = 4.0;
  double spread_g = 2.0;
  double underweight_rate = 0.0;
  int64_t underweight_g = 15;
};

class Production {
 public:
  Production(uint64_t seed, PackInterval interval, PackWeights weights = {})
      : random_(seed), interval_(interval), weights_(weights) {}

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
  int64_t grams_over_target();

  RandomSource random_;
  PackInterval interval_{};
  PackWeights weights_{};
  int64_t next_pack_ms_ = -1;
  int64_t discharging_until_ms_ = 0;
  int last_lane_ = kLaneB;
};

}  // namespace sim
