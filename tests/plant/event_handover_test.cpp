#include "plant/event_handover.h"

#include <gtest/gtest.h>

namespace plant {
namespace {

namespace ev = machine_events;

TEST(EventHandover, EventsComeOutInTheirOrder) {
  EventHandover handover(10);
  handover.Put(ev::PackDelivered{1, 'A', 0, 501, 500, false});
  handover.Put(ev::AlarmChanged{2, true, "Noodstop"});
  handover.Put(ev::PackDelivered{3, 'B', 0, 502, 500, false});
  const auto taken = handover.Take();
  ASSERT_EQ(taken.events.size(), 3u);
  EXPECT_EQ(std::get<ev::PackDelivered>(taken.events[0]).time_ms, 1);
  EXPECT_TRUE(std::holds_alternative<ev::AlarmChanged>(taken.events[1]));
  EXPECT_EQ(std::get<ev::PackDelivered>(taken.events[2]).lane, 'B');
  EXPECT_EQ(taken.lost, 0u);
  EXPECT_TRUE(handover.Take().events.empty());
}

// A full hand-over still counts every pack, per lane; anything else that
// finds no room is counted as lost.
TEST(EventHandover, PacksBeyondItsRoomAreCountedPerLane) {
  EventHandover handover(2);
  handover.Put(ev::PackDelivered{1, 'A', 3, 501, 500, false});
  handover.Put(ev::PackDelivered{2, 'B', 3, 502, 500, false});
  handover.Put(ev::PackDelivered{3, 'A', 3, 503, 500, false});
  handover.Put(ev::PacksWithoutWeight{4, 'A', 3, 4});
  handover.Put(ev::PackDelivered{5, 'B', 3, 505, 500, false});
  handover.Put(ev::AlarmChanged{6, true, "Noodstop"});
  const auto taken = handover.Take();
  ASSERT_EQ(taken.events.size(), 4u);
  const auto& lane_a = std::get<ev::PacksWithoutWeight>(taken.events[2]);
  EXPECT_EQ(lane_a.lane, 'A');
  EXPECT_EQ(lane_a.packs, 5u);
  EXPECT_EQ(lane_a.program, 3);
  EXPECT_EQ(lane_a.time_ms, 4);
  const auto& lane_b = std::get<ev::PacksWithoutWeight>(taken.events[3]);
  EXPECT_EQ(lane_b.lane, 'B');
  EXPECT_EQ(lane_b.packs, 1u);
  EXPECT_EQ(taken.lost, 1u);
  const auto next = handover.Take();
  EXPECT_TRUE(next.events.empty());
  EXPECT_EQ(next.lost, 0u);
}

}  // namespace
}  // namespace plant
