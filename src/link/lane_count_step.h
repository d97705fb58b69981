// What a change of a lane's packed counter between two status replies
// means. The unit counts the packs of each lane in a 16-bit word, which the
// console resets (command 7, action 8 for lane A, 9 for lane B) and which
// passes 65535 to 0 on a long run. A counter that goes down is therefore
// either reset or wrapped:
//
//   - reset, when the console sent the lane's reset since the counter was
//     last seen: the packs since the reset are the new count;
//   - wrapped, when the packs from the old count through 65535 to the new
//     one are no more than the machine can make in the time between the two
//     replies (so the old count was near 65535);
//   - else reset at the unit (by its own keys or a restart): the packs since
//     then are the new count.
//
// A multihead weigher makes at most a few hundred packs a minute on a lane;
// the bound taken here is far above that, so that no true wrap is ever taken
// for a reset.
#pragma once

#include <cstdint>

namespace unit_link {

struct LaneCountStep {
  bool went_back = false;  // the counter was reset
  uint32_t packs = 0;      // packs delivered since the last reply
};

// Packs per second of one lane that no machine exceeds, and the packs
// allowed whatever the time (a few replies' worth at that rate).
constexpr int64_t kMostPacksPerSecond = 100;
constexpr int64_t kLeastPacksAllowed = 64;

// elapsed_ms: since the reply that showed last_count; reset_sent: the
// console sent this lane's reset since then.
LaneCountStep StepOfLaneCount(uint16_t last_count, uint16_t count, bool reset_sent, int64_t elapsed_ms);

}  // namespace unit_link
