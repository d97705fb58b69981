// The weight axis of the report's histogram: which weights it spans, how
// wide its classes are, where its labelled ticks go, and which of the
// limits (the nominal quantity, T1, T2) lie on it. The axis fits the packs:
// a limit far below every pack would squeeze the packs into a few bars at
// one edge. The nominal quantity is on it while the packs lie near it, T1
// and T2 only when a pack comes below the limit above them; the others are
// named beside the picture.
#pragma once

#include <cstdint>
#include <vector>

namespace record {

struct AxisMark {
  double weight_g = 0;
  const char* label = "";
  const char* colour = "";
};

struct HistogramAxis {
  int64_t first_g = 0;   // the lower weight of the first class
  int64_t class_g = 1;   // the width of a class
  int64_t classes = 1;
  int64_t tick_g = 1;    // between two labelled ticks
  std::vector<AxisMark> on_axis;
  std::vector<AxisMark> off_axis;
};

// `limits` from the top down: the nominal quantity, T1, T2 (or none, for
// accumulation). At most `most_classes` classes.
HistogramAxis FitHistogramAxis(int64_t lightest_g, int64_t heaviest_g, const std::vector<AxisMark>& limits,
                               int64_t most_classes);

// The weights of the ticks: every multiple of the tick distance on the axis.
std::vector<int64_t> AxisTicks(const HistogramAxis& axis);

}  // namespace record
