#include "link/bounded_event_queue.h"

#include <gtest/gtest.h>

namespace machine_events {
namespace {

namespace ev = machine_events;
using Others = BoundedEventQueue::OthersWhenFull;

TEST(BoundedEventQueue, EventsComeOutInTheirOrder) {
  BoundedEventQueue handover(10, Others::Lost);
  handover.Put(ev::PackDelivered{1, 'A', 0, 501, 500, false});
  handover.Put(ev::AlarmChanged{2, true, "Noodstop"});
  handover.Put(ev::PackDelivered{3, 'B', 0, 502, 500, false});
  const auto taken = handover.Take(0);
  ASSERT_EQ(taken.events.size(), 3u);
  EXPECT_EQ(std::get<ev::PackDelivered>(taken.events[0]).time_ms, 1);
  EXPECT_TRUE(std::holds_alternative<ev::AlarmChanged>(taken.events[1]));
  EXPECT_EQ(std::get<ev::PackDelivered>(taken.events[2]).lane, 'B');
  EXPECT_EQ(taken.lost, 0u);
  EXPECT_EQ(taken.kept_through, 3u);
  EXPECT_TRUE(handover.Take(0).events.empty());
}

// A full queue still counts every pack, per lane; anything else that finds
// no room is counted as lost (or kept, where the subscriber keeps it).
TEST(BoundedEventQueue, PacksBeyondItsRoomAreCountedPerLane) {
  BoundedEventQueue handover(2, Others::Lost);
  handover.Put(ev::PackDelivered{1, 'A', 3, 501, 500, false});
  handover.Put(ev::PackDelivered{2, 'B', 3, 502, 500, false});
  handover.Put(ev::PackDelivered{3, 'A', 3, 503, 500, false});
  handover.Put(ev::PacksWithoutWeight{4, 'A', 3, 4});
  handover.Put(ev::PackDelivered{5, 'B', 3, 505, 500, false});
  handover.Put(ev::AlarmChanged{6, true, "Noodstop"});
  EXPECT_EQ(handover.PacksFolded(), 6);
  const auto taken = handover.Take(0);
  ASSERT_EQ(taken.events.size(), 4u);
  const auto& lane_a = std::get<ev::PacksWithoutWeight>(taken.events[2]);
  EXPECT_EQ(lane_a.lane, 'A');
  EXPECT_EQ(lane_a.packs, 5u);
  EXPECT_EQ(lane_a.program, 3);
  EXPECT_EQ(lane_a.time_ms, 4);
  const auto& lane_b = std::get<ev::PacksWithoutWeight>(taken.events[3]);
  EXPECT_EQ(lane_b.lane, 'B');
  EXPECT_EQ(lane_b.packs, 1u);
  EXPECT_EQ(lane_b.time_ms, 5);
  EXPECT_EQ(taken.lost, 1u);
  const auto next = handover.Take(0);
  EXPECT_TRUE(next.events.empty());
  EXPECT_EQ(next.lost, 0u);
}

// What the taker still holds counts against the bound; the folded packs wait
// until it holds less than the bound, and then stand where their last pack
// came, before what was put after it.
TEST(BoundedEventQueue, WhatTheTakerHoldsCountsAndFoldedPacksKeepTheirPlace) {
  BoundedEventQueue queue(3, Others::Kept);
  queue.Put(ev::ProgramStarted{1, 2, "Rijst", 500, false, false, ev::AccessLevel::Operator});
  queue.Put(ev::PackDelivered{2, 'A', 2, 501, 500, false});
  auto taken = queue.Take(0);
  ASSERT_EQ(taken.events.size(), 2u);
  EXPECT_EQ(queue.InMemory(), 2u);

  queue.Put(ev::PackDelivered{3, 'A', 2, 502, 500, false});  // the third in memory
  queue.Put(ev::PackDelivered{4, 'A', 2, 503, 500, false});  // folded
  queue.Put(ev::PackDelivered{5, 'B', 2, 504, 500, false});  // folded
  queue.Put(ev::AlarmChanged{6, true, "Noodstop"});           // kept all the same
  EXPECT_EQ(queue.InMemory(), 4u);
  EXPECT_EQ(queue.Kept(), 4u);

  taken = queue.Take(3);  // the taker could write nothing: no room for the folded packs
  ASSERT_EQ(taken.events.size(), 2u);
  EXPECT_EQ(taken.kept_through, 4u);
  queue.Put(ev::PackDelivered{7, 'A', 2, 505, 500, false});  // folded
  queue.SetHeld(0);                                           // written at last
  queue.Put(ev::HandModeChanged{8, true});

  taken = queue.Take(0);
  ASSERT_EQ(taken.events.size(), 3u);
  const auto& lane_a = std::get<ev::PacksWithoutWeight>(taken.events[0]);
  EXPECT_EQ(lane_a.packs, 2u);
  EXPECT_EQ(lane_a.time_ms, 7);
  const auto& lane_b = std::get<ev::PacksWithoutWeight>(taken.events[1]);
  EXPECT_EQ(lane_b.packs, 1u);
  EXPECT_EQ(lane_b.time_ms, 5);
  EXPECT_TRUE(std::holds_alternative<ev::HandModeChanged>(taken.events[2]));
  EXPECT_EQ(queue.PacksFolded(), 3);
  EXPECT_EQ(queue.InMemory(), 3u);
}

}  // namespace
}  // namespace machine_events
