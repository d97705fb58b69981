#include "link/live_values.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "ui/screen_object.h"

namespace unit_link {

const std::array<OverweightClassTable, 9> kOverweightClassTable = {{
    {1, 10}, {2, 5}, {5, 2}, {10, 2}, {50, 5}, {100, 7}, {1000, 4}, {5000, 4}, {0, 0},
}};

namespace {

long Trunc(double value) { return static_cast<long>(std::trunc(value)); }

std::vector<LivePresenter>& Presenters() {
  static std::vector<LivePresenter> presenters;
  return presenters;
}

}  // namespace

void AddLivePresenter(LivePresenter presenter) { Presenters().push_back(std::move(presenter)); }

void PresentLiveValues(const LiveValues& values, LiveChange change) {
  for (const LivePresenter& presenter : Presenters()) presenter(values, change);
}

std::string FormatThousands(uint32_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string FormatSetWeight(uint16_t weight, bool pounds, bool grams) {
  char text[32];
  if (!pounds && grams) return ui::FormatWeight(weight / 1000, weight % 1000);
  if (!pounds) {
    std::snprintf(text, sizeof text, "%6ld kg ", static_cast<long>(weight >> 5));
    return text;
  }
  if (grams) {
    const long x = Trunc(weight * formats::kPoundsPerKilogram);
    return ui::FormatWeight(x / 1000, x % 1000);
  }
  const long y = Trunc(weight * 10 * formats::kPoundsPerKilogram) >> 5;
  std::snprintf(text, sizeof text, "%6ld lb ", Trunc(y / 10.0 + 0.5));
  return text;
}

std::string FormatDeliveredWeight(uint16_t weight, bool pounds, bool grams, bool round, int scale_interval) {
  long divisor = 1000;
  int32_t v = 0;
  if (grams) {
    v = pounds ? static_cast<int32_t>(Trunc(weight * formats::kPoundsPerKilogram)) : weight;
  } else {
    divisor = 10;
    v = pounds ? static_cast<int32_t>(Trunc(weight * 10 * formats::kPoundsPerKilogram)) : weight * 10;
    v = (v >> 5) * 100;
  }
  // Rounded to the scale interval; an interval of 0 (not configured) leaves
  // the weight as it is instead of dividing by zero.
  if (round && scale_interval > 0) v = ((v + scale_interval / 2) / scale_interval) * scale_interval;
  if (!grams) v /= 100;
  return ui::FormatWeight(v / divisor, v % divisor);
}

std::string FormatOverweight(int16_t grams, bool pounds) {
  if (grams < -9999 || grams > 30000) return "#####";
  char text[32];
  if (pounds) {
    std::snprintf(text, sizeof text, "%4.1f", grams * formats::kPoundsPerKilogram / 1000 * 16);
  } else {
    std::snprintf(text, sizeof text, "%5d", grams);
  }
  return text;
}

std::string NotLiveText(std::string_view shown) {
  std::string text(shown);
  for (char& c : text)
    if ((c >= '0' && c <= '9') || c == '#') c = '-';
  return text;
}

void RateRing::Clear() {
  count_ = 0;
  newest_ = 0;
  oldest_ = 0;
}

void RateRing::Add(int64_t stamp_ms) {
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
      if (value <= 0) return index;
    }
  }
  return index;  // above the last bound
}

}  // namespace unit_link
