/*
 * Put appends under the mutex until capacity_ is reached; beyond that, Fold adds packs to one
 * running total per lane and counts any other event as lost. Take swaps the whole list out,
 * appends each non-empty lane total as a PacksWithoutWeight entry (lane A before B), and resets
 * the totals and the lost count.
 */
#include "plant/event_handover.h"

namespace plant {

namespace ev = machine_events;

EventHandover::EventHandover(std::size_t capacity) : capacity_(capacity) {}

void EventHandover::Put(const ev::Event& event) {
  const std::lock_guard lock(mutex_);
  if (waiting_.size() < capacity_)
    waiting_.push_back(event);
  else
    Fold(event);
}

void EventHandover::Fold(const ev::Event& event) {
  auto fold = [this](ev::Lane lane, int16_t program, int64_t time_ms, uint32_t packs) {
    // Any lane other than 'B' goes into index 0, lane A.
    Overflow& overflow = overflow_[lane == 'B' ? 1 : 0];
    overflow.packs += packs;
    // The total carries the program and time of the last pack folded in.
    overflow.program = program;
    overflow.time_ms = time_ms;
  };
  if (const auto* pack = std::get_if<ev::PackDelivered>(&event))
    fold(pack->lane, pack->program, pack->time_ms, 1);
  else if (const auto* packs = std::get_if<ev::PacksWithoutWeight>(&event))
    fold(packs->lane, packs->program, packs->time_ms, packs->packs);
  else
    ++lost_;
}

EventHandover::Taken EventHandover::Take() {
  Taken taken;
  const std::lock_guard lock(mutex_);
  taken.events.swap(waiting_);
  for (std::size_t lane = 0; lane < overflow_.size(); ++lane) {
    Overflow& overflow = overflow_[lane];
    if (overflow.packs == 0) continue;
    taken.events.push_back(
        ev::PacksWithoutWeight{overflow.time_ms, lane == 0 ? 'A' : 'B', overflow.program, overflow.packs});
    overflow = Overflow{};
  }
  taken.lost = lost_;
  lost_ = 0;
  return taken;
}

}  // namespace plant
