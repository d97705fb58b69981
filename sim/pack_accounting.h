// What happens in the unit's books when a pack leaves the machine: the lane's
// count and last weight, the running over-weight average, the count still to
// pack (and "count reached" when it runs out), the total, and the record of
// the weighing on status page 2.
//
// Page 2 record layout (64 bytes, big-endian):
//   0  u32  total count including this pack
//   4  u8   lane, 0 = A, 1 = B
//   5  u8   bit 0: accumulation program (weights in 1/32 kg)
//   6  u16  pack weight
//   8  u16  set weight
//  10  i16  over-weight, grams
//  12  u16  bucket combination, bit i = bucket i + 1
//  14  u32  unit time of the weighing, milliseconds since the unit started
//  18  16 x i16  weight of each bucket of the combination, grams (0 = not in it)
//  50  14 bytes reserved, 0
#pragma once

#include <array>
#include <cstdint>

#include "machine_state.h"

namespace sim {

struct PackDelivery {
  int lane = kLaneA;
  uint16_t weight = 0;       // in the program's units
  uint16_t combination = 0;  // buckets that made the pack
  std::array<int16_t, kBucketCount> bucket_weights_g{};
  uint32_t time_ms = 0;
};

void record_pack(MachineState& state, const PackDelivery& pack);

// Writing a count to pack (command 17, items 1 and 2) arms "count reached".
void set_to_pack(MachineState& state, int lane, uint16_t count);

// Reset of a lane's packed count (action codes 8 and 9).
void reset_lane_count(MachineState& state, int lane);

}  // namespace sim
