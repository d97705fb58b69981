// The bounded queue of machine events between the announcing thread (the
// poll, the screens) and a subscriber's own thread (the production record's
// writer, the plant publisher). Putting only appends under a lock that the
// taker holds just for swapping the list, so announcing never waits on a
// database or the network.
//
// The bound counts every event in memory: those waiting here and those the
// taker still holds from earlier takes (a database that cannot take them).
// A pack that finds no room is folded: its lane counts it, and the packs
// folded on a lane come out as one entry of packs without their weights,
// standing where the last of them would have stood, with that pack's time
// and program. The time is the machine's, never the moment a thread took the
// queue, so the record and the plant tell the same time for the same packs.
// Any other event that finds no room is kept or counted as lost, as the
// subscriber chose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/machine_events.h"

namespace machine_events {

class BoundedEventQueue {
 public:
  // What becomes of an event other than a pack when the queue is full: rare
  // events the subscriber must keep, or lost and counted.
  enum class OthersWhenFull { Kept, Lost };

  BoundedEventQueue(std::size_t bound, OthersWhenFull others);

  // Any thread; returns at once.
  void Put(const Event& event);

  struct Taken {
    std::vector<Event> events;  // in the order they were put, folded packs in their place
    uint64_t lost = 0;          // events lost since the last take
    uint64_t kept_through = 0;  // how many events the queue has kept, up to this take
  };
  // Everything put since the last take. `held`: the events the taker still
  // holds from earlier takes; they and what it takes now count against the
  // bound until it says otherwise (SetHeld). Packs folded meanwhile come out
  // only while the taker holds fewer than the bound. `spare`: an empty list
  // whose room the next puts use, so that they seldom need memory.
  Taken Take(std::size_t held, std::vector<Event> spare = {});
  // The taker now holds this many of the events it took.
  void SetHeld(std::size_t held);

  // Events waiting here and held by the taker.
  std::size_t InMemory() const;
  // Events kept so far (neither folded nor lost).
  uint64_t Kept() const;
  // Packs folded so far, in all.
  int64_t PacksFolded() const;

 private:
  struct Fold {
    uint32_t packs = 0;
    int16_t program = -1;
    int64_t time_ms = 0;
    std::size_t position = 0;  // index in waiting_ before which the entry goes
  };
  void FoldPack(Lane lane, int16_t program, int64_t time_ms, uint32_t packs);
  std::vector<Event> ReleaseFolds(std::vector<Event> events, std::array<Fold, 2> folds);

  const std::size_t bound_;
  const OthersWhenFull others_;
  const std::size_t room_ahead_;  // reserved in each list the puts fill
  mutable std::mutex mutex_;
  std::vector<Event> waiting_;
  std::array<Fold, 2> folds_{};  // lanes A and B
  std::size_t held_ = 0;
  uint64_t kept_ = 0;
  uint64_t lost_ = 0;
  int64_t packs_folded_ = 0;
};

}  // namespace machine_events
