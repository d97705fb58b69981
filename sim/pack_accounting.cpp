/*
 * Updates the unit's books for one delivered pack: the lane's count, last weight and running
 * over-weight average, the total, the count still to pack with its "count reached" flag in status
 * word 0, and the 64-byte page 2 record. set_to_pack and reset_lane_count are the console-driven
 * writes to the same lane counters.
 */
#include "pack_accounting.h"

#include <algorithm>

#include "byte_order.h"

namespace sim {

namespace {

uint16_t reached_flag(int lane) {
  return lane == kLaneA ? machine_flags::kCountReachedA : machine_flags::kCountReachedB;
}

void write_log_record(MachineState& state, const PackDelivery& pack, int16_t overweight_g) {
  auto& record = state.log_record;
  record.fill(0);
  write_u32_be(record, 0, state.total_packs);
  record[4] = static_cast<uint8_t>(pack.lane);
  record[5] = state.accumulation_program ? 1 : 0;
  write_u16_be(record, 6, pack.weight);
  write_u16_be(record, 8, state.set_weight);
  write_i16_be(record, 10, overweight_g);
  write_u16_be(record, 12, pack.combination);
  write_u32_be(record, 14, pack.time_ms);
  for (std::size_t bucket = 0; bucket < kBucketCount; ++bucket)
    write_i16_be(record, 18 + 2 * bucket, pack.bucket_weights_g[bucket]);
}

}  // namespace

void record_pack(MachineState& state, const PackDelivery& pack) {
  LaneCounters& lane = state.lanes[static_cast<std::size_t>(pack.lane)];
  // The cast makes the count wrap from 65535 to 0, as the 16-bit status word does.
  lane.packed = static_cast<uint16_t>(lane.packed + 1);
  lane.last_pack_weight = pack.weight;
  ++state.total_packs;

  // Both weights are converted before subtracting. In an accumulation program, set weight 32 and
  // pack 33 give 1000 g and 1031 g, so the over-weight is 31 g.
  const int32_t overweight =
      weight_units_to_grams(state, pack.weight) - weight_units_to_grams(state, state.set_weight);
  const auto overweight_g = static_cast<int16_t>(std::clamp<int32_t>(overweight, -32768, 32767));
  lane.overweight_sum_g += overweight_g;
  ++lane.overweight_packs;
  // The average covers every pack since the last reset. Integer division truncates toward zero, so
  // sums of 5 over 2 packs show 2.
  lane.average_overweight_g = static_cast<int16_t>(lane.overweight_sum_g / lane.overweight_packs);

  if (lane.to_pack > 0) {
    --lane.to_pack;
    // The flag is raised only on the step that brings an armed count to zero. A count of 0 set by
    // set_to_pack stays disarmed.
    if (lane.to_pack == 0 && lane.to_pack_armed) state.flags_word |= reached_flag(pack.lane);
  }
  write_log_record(state, pack, overweight_g);
}

void set_to_pack(MachineState& state, int lane, uint16_t count) {
  LaneCounters& counters = state.lanes[static_cast<std::size_t>(lane)];
  counters.to_pack = count;
  counters.to_pack_armed = count > 0;
  // Writing any count clears the lane's reached flag, so a stopped lane runs again.
  state.flags_word &= static_cast<uint16_t>(~reached_flag(lane));
}

void reset_lane_count(MachineState& state, int lane) {
  LaneCounters& counters = state.lanes[static_cast<std::size_t>(lane)];
  counters.packed = 0;
  counters.overweight_sum_g = 0;
  counters.overweight_packs = 0;
  counters.average_overweight_g = 0;
}

}  // namespace sim
