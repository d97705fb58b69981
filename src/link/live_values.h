// How the production values of the status block are shown: totals with
// thousands points, weights in kg or lb, over-weights, the packs-per-hour
// rate of each lane and the over-weight histogram.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "service/machine_config.h"

namespace unit_link {

using service::kPoundsPerKilogram;

// 1234567 -> "1.234.567".
std::string FormatThousands(uint32_t value);

// The set weight (status word 76) in the units of the machine and program.
std::string FormatSetWeight(uint16_t weight, bool pounds, bool grams);

// The weight of the last pack, rounded to the scale interval when asked.
std::string FormatDeliveredWeight(uint16_t weight, bool pounds, bool grams, bool round, int scale_interval);

// An average over-weight in grams (ounces in pound mode); "#####" when the
// unit reports something out of range.
std::string FormatOverweight(int16_t grams, bool pounds);

// The time stamps of the last ten packs of a lane, newest first, for the
// packs-per-hour rate.
class RateRing {
 public:
  void Clear();
  void Add(int64_t stamp_ms);
  int count() const { return count_; }
  // "#####", or the rate "%5u" once three stamps are in; empty before.
  std::string RateText() const;

 private:
  std::array<int64_t, 10> stamps_{};
  int newest_ = 0;
  int oldest_ = 0;
  int count_ = 0;
};

// The over-weight histogram: classes by the table of (step, number of
// classes) pairs; above the last bound comes one more class.
constexpr int kOverweightClasses = 50;
int OverweightClass(int overweight_grams);
// The upper bound (grams) of class i, for the classes of the table.
struct OverweightClassTable {
  int step = 0;
  int classes = 0;
};
extern const std::array<OverweightClassTable, 9> kOverweightClassTable;

// The packs counted in each class since the operator last cleared them.
struct OverweightStatistics {
  std::array<uint32_t, kOverweightClasses> counts{};
  uint32_t total = 0;
};

}  // namespace unit_link
