/*
 * Keeps the presenters that screens register and calls them in order, tracks the last ten pack
 * stamps of a lane for a packs-per-hour rate, and sorts an over-weight into a histogram class by
 * the step table.
 */
#include "link/live_values.h"

#include <cmath>
#include <cstdio>
#include <vector>


namespace unit_link {

const std::array<OverweightClassTable, 9> kOverweightClassTable = {{
    {1, 10}, {2, 5}, {5, 2}, {10, 2}, {50, 5}, {100, 7}, {1000, 4}, {5000, 4}, {0, 0},
}};

namespace {

std::vector<LivePresenter>& Presenters() {
  static std::vector<LivePresenter> presenters;
  return presenters;
}

}  // namespace

void AddLivePresenter(LivePresenter presenter) { Presenters().push_back(std::move(presenter)); }

void PresentLiveValues(const LiveValues& values, LiveChange change) {
  for (const LivePresenter& presenter : Presenters()) presenter(values, change);
}

void RateRing::Clear() {
  count_ = 0;
  newest_ = 0;
  oldest_ = 0;
}

void RateRing::Add(int64_t stamp_ms) {
  // Newest moves down circularly from 0 to 9. Oldest stays at 9 until ten stamps are in, then
  // moves with it; after three adds, newest is 7 and oldest is 9.
  newest_ = newest_ == 0 ? 9 : newest_ - 1;
  stamps_[static_cast<std::size_t>(newest_)] = stamp_ms;
  if (count_ == 10) {
    oldest_ = oldest_ == 0 ? 9 : oldest_ - 1;
  } else {
    ++count_;
    oldest_ = 9;
  }
}

std::string RateRing::RateText() const {
  if (count_ < 3) return {};
  int64_t span_ms = stamps_[static_cast<std::size_t>(newest_)] - stamps_[static_cast<std::size_t>(oldest_)];
  if (span_ms < 1) span_ms = 1;
  // The rate is intervals per hour: three stamps 60000 ms apart end to end give 2 × 3600 / 60 =
  // 120.
  const double rate = (count_ - 1) * 3600.0 / (static_cast<double>(span_ms) / 1000.0);
  if (rate < -9999 || rate > 30000) return "#####";
  char text[16];
  std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(std::trunc(rate + 0.5)));
  return text;
}

int OverweightClass(int overweight_grams) {
  int value = overweight_grams;
  int index = 0;
  for (const OverweightClassTable& pair : kOverweightClassTable) {
    if (pair.classes == 0) break;
    for (int i = 0; i < pair.classes; ++i, ++index) {
      value -= pair.step;
      // For example, 12 g passes the ten 1 g classes with 2 left, and the first 2 g step brings it
      // to 0, so the class is 10.
      if (value <= 0) return index;
    }
  }
  return index;  // above the last bound
}

}  // namespace unit_link
