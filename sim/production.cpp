/*
 * Runs the unit's automatic production on each call to advance. It reads MachineState to decide
 * whether the machine runs, writes the phase and each bucket's state and shown weight, and once
 * the randomly drawn interval has passed it builds a pack from free buckets and passes it to
 * record_pack. Buckets the caller marks as busy are never touched. next_pack_ms_ at -1 means no
 * pack is scheduled, and discharging_until_ms_ keeps the discharge phase shown for 200 ms after
 * each pack.
 */
#include "production.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "pack_accounting.h"

namespace sim {

namespace {

constexpr int64_t kDischargePhaseMs = 200;

bool lane_runs(const MachineState& state, int lane) {
  const uint16_t lane_bit = lane == kLaneA ? machine_flags::kLaneA : machine_flags::kLaneB;
  const uint16_t reached_bit = lane == kLaneA ? machine_flags::kCountReachedA : machine_flags::kCountReachedB;
  return (state.flags_word & lane_bit) != 0 && (state.flags_word & reached_bit) == 0;
}

bool is_production_state(uint8_t code) {
  return code == bucket_state::kWaitForProduct || code == bucket_state::kFillingToWeight ||
         code == bucket_state::kFillReached || code == bucket_state::kDischarging;
}

int16_t clamp_to_word(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

}  // namespace

// Order matters. The condition is shown on every call, even between packs, and any stop clears the
// schedule, so a restart waits a full new interval.
void Production::advance(MachineState& state, uint16_t busy_buckets, int64_t now_ms) {
  if (!state.production_enabled) {
    next_pack_ms_ = -1;
    return;
  }
  const Condition condition = condition_of(state);
  show_condition(state, condition, busy_buckets, now_ms);
  if (condition != Condition::running) {
    next_pack_ms_ = -1;
    return;
  }
  // The first running call only schedules. For example, at 1000 ms with a draw of 600, the first
  // pack comes at 1600 ms or later.
  if (next_pack_ms_ < 0) next_pack_ms_ = now_ms + next_interval_ms();
  if (now_ms < next_pack_ms_) return;
  // A held pack keeps its due time. It goes out on the first call after a live-page reply has set
  // last_pack_reported, and the next interval counts from then.
  if (state.pack_after_report && !state.last_pack_reported) return;
  make_pack(state, busy_buckets, now_ms);
  state.last_pack_reported = false;
  next_pack_ms_ = now_ms + next_interval_ms();
}

// The first matching cause wins. A switched-off machine in hand operation shows as switched off.
Production::Condition Production::condition_of(const MachineState& state) {
  if ((state.flags_word & machine_flags::kSwitchedOn) == 0) return Condition::switched_off;
  if (state.hand_operation) return Condition::hand;
  if (state.emptying) return Condition::emptying;
  if (state.reset_state) return Condition::reset;
  if (!state.program_loaded || state.program_request) return Condition::no_program;
  // Production stops only when neither lane may run, that is when each lane is either off or has
  // reached its count.
  if (!lane_runs(state, kLaneA) && !lane_runs(state, kLaneB)) return Condition::counts_reached;
  return Condition::running;
}

void Production::show_condition(MachineState& state, Condition condition, uint16_t busy_buckets,
                                int64_t now_ms) {
  uint8_t idle_state = bucket_state::kWaitForProduct;
  switch (condition) {
    case Condition::running:
      // Running shows "discharging" until 200 ms after the last pack, then "computing".
      set_phase(state, now_ms < discharging_until_ms_ ? phase::kDischarging : phase::kComputing);
      break;
    case Condition::switched_off:
      idle_state = bucket_state::kWaitForStart;
      break;
    case Condition::hand:
      set_phase(state, phase::kWaitForBuckets);
      idle_state = bucket_state::kInactive;
      break;
    case Condition::emptying:
      set_phase(state, phase::kMachineEmpty);
      idle_state = bucket_state::kEmptyForEmptying;
      break;
    case Condition::reset:
      set_phase(state, phase::kWaitForSwitchOn);
      idle_state = bucket_state::kInitialising;
      break;
    case Condition::no_program:
      set_phase(state, phase::kWaitForBuckets);
      idle_state = bucket_state::kWaitForProgram;
      break;
    case Condition::counts_reached:
      set_phase(state, phase::kWaitForBeltEmpty);
      break;
  }
  const uint16_t active = active_bucket_mask(state);
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    const uint16_t bit = static_cast<uint16_t>(1u << bucket);
    // Buckets busy with hand or calibration work keep whatever state and value their owner gave
    // them.
    if ((busy_buckets & bit) != 0) continue;
    auto index = static_cast<std::size_t>(bucket);
    if ((active & bit) == 0) {
      state.bucket_states[index] = bucket_state::kInactive;
      state.bucket_values_g[index] = 0;
    } else if (condition == Condition::running) {
      // Production states set by make_pack are kept between packs. Any other code, for example one
      // left from a stop, becomes "wait for product".
      if (!is_production_state(state.bucket_states[index]))
        state.bucket_states[index] = bucket_state::kWaitForProduct;
    } else {
      state.bucket_states[index] = idle_state;
      // A machine stopped for hand operation keeps the product in its
      // buckets, so the test screen shows it until a bucket is discharged
      // or tared by hand.
      if (condition != Condition::hand) state.bucket_values_g[index] = 0;
    }
  }
}

void Production::make_pack(MachineState& state, uint16_t busy_buckets, int64_t now_ms) {
  // Only configured, switched-on and not busy buckets can go into a pack or show a fill.
  const uint16_t available = static_cast<uint16_t>(active_bucket_mask(state) & ~busy_buckets);
  const int32_t fill_g = fill_weight_g(state);

  PackDelivery pack;
  pack.lane = choose_lane(state);
  pack.time_ms = static_cast<uint32_t>(now_ms);
  // A few grams over the target; in accumulation up to one step of 1/32 kg.
  const int64_t over = state.accumulation_program ? random_.between(0, 1) : grams_over_target();
  pack.weight = static_cast<uint16_t>(std::clamp<int64_t>(state.set_weight + over, 1, 0xFFFF));
  pack.combination = choose_combination(available, discharge_bucket_count(state));

  // max(1, ...) avoids dividing by zero when no bucket was free and the combination is empty.
  const int parts = std::max(1, std::popcount(pack.combination));
  const int32_t pack_g = weight_units_to_grams(state, pack.weight);
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    const uint16_t bit = static_cast<uint16_t>(1u << bucket);
    auto index = static_cast<std::size_t>(bucket);
    if ((pack.combination & bit) != 0) {
      pack.bucket_weights_g[index] =
          clamp_to_word(pack_g / parts + static_cast<int32_t>(random_.between(-3, 3)));
      state.bucket_states[index] = bucket_state::kDischarging;
      state.bucket_values_g[index] = 0;
    } else if ((available & bit) != 0) {
      // The other free buckets show a new fill of about fill_g ±1/8. With fill_g 125, the spread
      // is 15, so 110..140 g.
      const int32_t spread = std::max(1, fill_g / 8);
      state.bucket_values_g[index] =
          clamp_to_word(fill_g + static_cast<int32_t>(random_.between(-spread, spread)));
      state.bucket_states[index] =
          random_.chance(0.5) ? bucket_state::kFillReached : bucket_state::kFillingToWeight;
    }
  }
  record_pack(state, pack);
  discharging_until_ms_ = now_ms + kDischargePhaseMs;
  set_phase(state, phase::kDischarging);
}

int Production::choose_lane(const MachineState& state) {
  const bool a = lane_runs(state, kLaneA);
  const bool b = lane_runs(state, kLaneB);
  // When both lanes run, packs alternate A, B, A. When only one runs, it takes every pack. When
  // neither runs, choose_lane returns B, but advance does not reach make_pack in that case.
  if (a && b)
    last_lane_ = last_lane_ == kLaneA ? kLaneB : kLaneA;
  else
    last_lane_ = a ? kLaneA : kLaneB;
  return last_lane_;
}

// Picks count distinct buckets uniformly at random by skipping a random number of the remaining
// candidates. If fewer are free, the combination has fewer than count.
uint16_t Production::choose_combination(uint16_t available, int count) {
  uint16_t combination = 0;
  for (int picked = 0; picked < count; ++picked) {
    const uint16_t left = static_cast<uint16_t>(available & ~combination);
    const int candidates = std::popcount(left);
    if (candidates == 0) break;
    int skip = static_cast<int>(random_.between(0, candidates - 1));
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
      const uint16_t bit = static_cast<uint16_t>(1u << bucket);
      if ((left & bit) == 0) continue;
      if (skip-- == 0) {
        combination |= bit;
        break;
      }
    }
  }
  return combination;
}

int32_t Production::fill_weight_g(const MachineState& state) const {
  // The share one bucket should hold. A 500 g set weight over 4 discharge buckets gives 125 g.
  return weight_units_to_grams(state, state.set_weight) / discharge_bucket_count(state);
}

int64_t Production::grams_over_target() {
  // Without any pack-weight option, a pack is 1..8 g over the target.
  if (!weights_.drawn) return random_.between(1, 8);
  // With probability underweight_rate, a pack is 1..underweight_g grams under. Otherwise it is the
  // rounded normal draw around the give-away.
  if (random_.chance(weights_.underweight_rate)) return -random_.between(1, std::max<int64_t>(1, weights_.underweight_g));
  return std::llround(weights_.give_away_g + weights_.spread_g * random_.normal());
}

int64_t Production::next_interval_ms() {
  // Both bounds are raised to at least 1 ms, so a pack is never due on the same millisecond it was
  // scheduled.
  return random_.between(std::max<int64_t>(1, interval_.min_ms), std::max<int64_t>(1, interval_.max_ms));
}

}  // namespace sim
