// A lane's packed counter between two replies: packs forward, a wrap past
// 65535, the console's reset and a reset at the unit.
#include "link/lane_count_step.h"

#include <gtest/gtest.h>

namespace unit_link {
namespace {

TEST(LaneCountStep, ResetsAreToldFromWraps) {
  struct Case {
    const char* what;
    uint16_t last_count;
    uint16_t count;
    bool reset_sent;
    int64_t elapsed_ms;
    LaneCountStep expected;
  };
  const Case cases[] = {
      {"no change", 500, 500, false, 300, {false, 0}},
      {"one pack", 500, 501, false, 300, {false, 1}},
      {"three packs between two replies", 500, 503, false, 300, {false, 3}},
      {"a reset sent for a counter still at 0", 0, 0, true, 300, {false, 0}},
      // 65535 -> 0 is one pack; 65534 -> 1 three.
      {"wrap, one pack", 65535, 0, false, 300, {false, 1}},
      {"wrap, three packs", 65534, 1, false, 300, {false, 3}},
      // The console's own reset of lane B at 63002: no packs, the counter
      // shows 0.
      {"reset sent at 63002", 63002, 0, true, 300, {true, 0}},
      {"reset sent at 63002, two packs since", 63002, 2, true, 300, {true, 2}},
      // Even near 65535, a reset the console sent is a reset.
      {"reset sent at 65530", 65530, 0, true, 300, {true, 0}},
      // Not sent, and 2534 packs in 0.3 s is beyond any machine: reset at
      // the unit.
      {"reset at the unit at 63002", 63002, 0, false, 300, {true, 0}},
      // 64 packs allowed whatever the time, 100 a second on top.
      {"64 through the wrap at once", 65500, 28, false, 0, {false, 64}},
      {"65 through the wrap at once", 65500, 29, false, 0, {true, 29}},
      {"2534 through the wrap in 25 s", 63002, 0, false, 25'000, {false, 2534}},
      {"2534 through the wrap in 24 s", 63002, 0, false, 24'000, {true, 0}},
  };
  for (const Case& c : cases) {
    const LaneCountStep step = StepOfLaneCount(c.last_count, c.count, c.reset_sent, c.elapsed_ms);
    EXPECT_EQ(step.went_back, c.expected.went_back) << c.what;
    EXPECT_EQ(step.packs, c.expected.packs) << c.what;
  }
}

}  // namespace
}  // namespace unit_link
