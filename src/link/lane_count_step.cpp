/*
 * Tells a rise of a lane counter from a wrap past 65535 or a reset, bounding a wrap by the packs
 * the elapsed time allows.
 */
#include "link/lane_count_step.h"

#include <algorithm>

namespace unit_link {

LaneCountStep StepOfLaneCount(uint16_t last_count, uint16_t count, bool reset_sent, int64_t elapsed_ms) {
  if (count >= last_count) return LaneCountStep{false, static_cast<uint32_t>(count - last_count)};
  // For example, 65530 then 5 gives 11, and after 1000 ms up to 64 + 100 = 164 count as a wrap.
  const uint32_t through_wrap = 65536u - last_count + count;
  const int64_t most = kLeastPacksAllowed + std::max<int64_t>(0, elapsed_ms) * kMostPacksPerSecond / 1000;
  if (!reset_sent && through_wrap <= most) return LaneCountStep{false, through_wrap};
  return LaneCountStep{true, count};
}

}  // namespace unit_link
