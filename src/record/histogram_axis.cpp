#include "record/histogram_axis.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

// The first of 1, 2, 5, 10, 20, 50, ... grams that divides the span into
// at most eight steps, so that the tick labels never crowd each other.
int64_t TickDistance(int64_t span_g) {
  constexpr int64_t kMostSteps = 8;
  for (int64_t decade = 1;; decade *= 10)
    for (const int64_t step : {decade, 2 * decade, 5 * decade})
      if (span_g <= kMostSteps * step || step > INT64_MAX / 100) return step;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

HistogramAxis FitHistogramAxis(int64_t lightest_g, int64_t heaviest_g, const std::vector<AxisMark>& limits,
                               int64_t most_classes) {
  HistogramAxis axis;
  double low = static_cast<double>(lightest_g);
  double high = static_cast<double>(heaviest_g);
  // The nominal quantity is on the axis while the packs lie no further
  // above it than they spread themselves (10 g at least); a tolerance limit
  // once a pack has come below the limit above it.
  const double spread = std::max<double>(10, static_cast<double>(heaviest_g - lightest_g));
  for (std::size_t i = 0; i < limits.size(); ++i) {
    const bool reached = i == 0 ? static_cast<double>(lightest_g) - limits[0].weight_g <= spread
                                : static_cast<double>(lightest_g) < limits[i - 1].weight_g;
    (reached ? axis.on_axis : axis.off_axis).push_back(limits[i]);
    if (!reached) continue;
    low = std::min(low, std::floor(limits[i].weight_g));
    high = std::max(high, std::ceil(limits[i].weight_g));
  }
  // A class of room on either side, so that no bar or mark sits on the edge.
  const auto span = static_cast<int64_t>(high - low) + 3;
  axis.class_g = std::max<int64_t>(1, (span + most_classes - 1) / std::max<int64_t>(1, most_classes));
  axis.first_g = FloorDiv(static_cast<int64_t>(low) - 1, axis.class_g) * axis.class_g;
  axis.classes = (static_cast<int64_t>(high) + 1 - axis.first_g) / axis.class_g + 1;
  axis.tick_g = std::max(axis.class_g, TickDistance(axis.classes * axis.class_g));
  if (axis.tick_g % axis.class_g != 0) axis.tick_g = (axis.tick_g / axis.class_g + 1) * axis.class_g;
  return axis;
}

std::vector<int64_t> AxisTicks(const HistogramAxis& axis) {
  std::vector<int64_t> ticks;
  const int64_t end = axis.first_g + axis.classes * axis.class_g;
  for (int64_t tick = FloorDiv(axis.first_g + axis.tick_g - 1, axis.tick_g) * axis.tick_g; tick < end;
       tick += axis.tick_g)
    ticks.push_back(tick);
  return ticks;
}

}  // namespace record
