// The hand-over of machine events from the poll to the publisher's thread.
// The poll only appends to a list under a lock that the other side holds for
// the swap of two lists, so handing over never waits on the database or the
// network.
//
// The list is bounded: when the publisher cannot keep up for a long time
// (the disk stalls), packs that find no room are still counted, per lane,
// and come out as one entry of packs without their weights; any other event
// that finds no room is counted as lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "link/machine_events.h"

namespace plant {

class EventHandover {
 public:
  explicit EventHandover(std::size_t capacity);

  // Any thread; returns at once.
  void Put(const machine_events::Event& event);

  struct Taken {
    std::deque<machine_events::Event> events;  // in the order they were put
    uint64_t lost = 0;                          // events dropped since the last take
  };
  // Everything put since the last take.
  Taken Take();

 private:
  struct Overflow {
    uint32_t packs = 0;
    int16_t program = -1;
    int64_t time_ms = 0;
  };
  void Fold(const machine_events::Event& event);

  std::size_t capacity_;
  std::mutex mutex_;
  // A deque: appending never moves what waits, so a long queue costs the
  // poll no copying.
  std::deque<machine_events::Event> waiting_;
  std::array<Overflow, 2> overflow_{};  // lanes A and B
  uint64_t lost_ = 0;
};

}  // namespace plant
