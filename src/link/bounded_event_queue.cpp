/*
 * Collects machine events from any announcing thread in one mutex-guarded list and hands them in
 * batches to a single taker. Put appends while the waiting events and the taker's held ones stay
 * under the bound. Past the bound, packs are summed per lane in folds_, and other events are kept
 * or counted as lost, as chosen. Take swaps the list out and, outside the lock, turns each
 * released fold into one packs-without-weight entry at its recorded place. SetHeld then lowers the
 * count the taker holds, so room opens again.
 */
#include "link/bounded_event_queue.h"

#include <algorithm>
#include <iterator>

namespace machine_events {

namespace {

// Room for a few seconds of a fast weigher's events, so that putting one
// seldom has to find memory.
constexpr std::size_t kRoomAhead = 4096;

std::size_t LaneIndex(Lane lane) { return lane == 'B' ? 1 : 0; }

}  // namespace

BoundedEventQueue::BoundedEventQueue(std::size_t bound, OthersWhenFull others)
    : bound_(bound), others_(others), room_ahead_(std::min(bound, kRoomAhead)) {
  waiting_.reserve(room_ahead_);
}

void BoundedEventQueue::Put(const Event& event) {
  const std::lock_guard lock(mutex_);
  // The taker's held events count against the bound too: a bound of 10 with 7 held leaves room for
  // 3 waiting.
  if (waiting_.size() + held_ < bound_) {
    waiting_.push_back(event);
    ++kept_;
  } else if (const auto* pack = std::get_if<PackDelivered>(&event)) {
    FoldPack(pack->lane, pack->program, pack->time_ms, 1);
  } else if (const auto* packs = std::get_if<PacksWithoutWeight>(&event)) {
    FoldPack(packs->lane, packs->program, packs->time_ms, packs->packs);
  } else if (others_ == OthersWhenFull::Kept) {
    waiting_.push_back(event);
    ++kept_;
  } else {
    ++lost_;
  }
}

void BoundedEventQueue::FoldPack(Lane lane, int16_t program, int64_t time_ms, uint32_t packs) {
  Fold& fold = folds_[LaneIndex(lane)];
  fold.packs += packs;
  fold.program = program;
  fold.time_ms = time_ms;
  // The entry will stand after the events waiting now and before any appended later; each later
  // fold on the lane moves it and overwrites time and program with the newest pack's.
  fold.position = waiting_.size();
  packs_folded_ += packs;
}

BoundedEventQueue::Taken BoundedEventQueue::Take(std::size_t held, std::vector<Event> spare) {
  Taken taken;
  spare.clear();
  spare.reserve(room_ahead_);
  std::array<Fold, 2> released{};
  {
    const std::lock_guard lock(mutex_);
    taken.events.swap(waiting_);
    waiting_.swap(spare);
    if (held < bound_) {
      released = folds_;
      folds_ = {};
    } else {
      // Still folded: older than anything put from now on.
      for (Fold& fold : folds_) fold.position = 0;
    }
    std::size_t count = taken.events.size();
    for (const Fold& fold : released) count += fold.packs != 0 ? 1 : 0;
    // Each released fold becomes one event too, so 3 events taken plus one lane's fold give held +
    // 4.
    held_ = held + count;
    taken.lost = lost_;
    lost_ = 0;
    taken.kept_through = kept_;
  }
  taken.events = ReleaseFolds(std::move(taken.events), released);
  return taken;
}

// Lane B goes in first, so that at the same place lane A comes before it.
std::vector<Event> BoundedEventQueue::ReleaseFolds(std::vector<Event> events, std::array<Fold, 2> folds) {
  // Inserting at the higher position first leaves the lower one's index valid.
  std::array<std::size_t, 2> lanes = {1, 0};
  std::stable_sort(lanes.begin(), lanes.end(),
                   [&folds](std::size_t a, std::size_t b) { return folds[a].position > folds[b].position; });
  for (const std::size_t lane : lanes) {
    const Fold& fold = folds[lane];
    if (fold.packs == 0) continue;
    const auto at = events.begin() + static_cast<std::ptrdiff_t>(std::min(fold.position, events.size()));
    events.insert(at, PacksWithoutWeight{fold.time_ms, lane == 0 ? 'A' : 'B', fold.program, fold.packs});
  }
  return events;
}

void BoundedEventQueue::SetHeld(std::size_t held) {
  const std::lock_guard lock(mutex_);
  held_ = held;
}

std::size_t BoundedEventQueue::InMemory() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size() + held_;
}

uint64_t BoundedEventQueue::Kept() const {
  const std::lock_guard lock(mutex_);
  return kept_;
}

int64_t BoundedEventQueue::PacksFolded() const {
  const std::lock_guard lock(mutex_);
  return packs_folded_;
}

}  // namespace machine_events
