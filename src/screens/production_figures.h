// The figures of the "Productie" screen as texts and chart classes, worked
// out from the production record's snapshot without drawing anything.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/production_snapshot.h"
#include "record/run_statistics.h"

namespace screens {

// The statistics rows of the screen's table, top to bottom.
enum class FigureRow { Packs, Weighed, Mean, Deviation, Min, Max, BelowT1, BelowT2, GiveAway, WithoutWeight };
constexpr int kFigureRows = 10;

// One cell: the row's figure of a lane (or of both), right-aligned in seven
// characters, with the decimal separator given; "-" where the lane has no
// such figure: no weighed pack, fewer than two for the spread, and no limits
// or give-away without prepackages (an accumulation program).
std::string FigureText(const record::RunStatistics& statistics, FigureRow row, char separator,
                       bool prepackages = true);

// Tenths of a gram as "15,0" (with the separator given).
std::string TenthsText(int64_t tenths, char separator);

// The chart's classes: `bars` classes of class_g grams from first_g; weights
// outside them are counted in the first or the last.
struct ChartScale {
  int64_t first_g = 0;
  int64_t class_g = 1;
  int bars = 0;
};

// 2.5 TNE either side of the nominal (which starts the middle class) when
// there is a nominal with a TNE, else around the packs weighed.
ChartScale ScaleFor(const std::map<int64_t, int64_t>& histogram, int64_t nominal_g, int64_t tne_tenths, int bars);
std::vector<int64_t> ClassCounts(const std::map<int64_t, int64_t>& histogram, const ChartScale& scale);
// Where a weight lies across the chart, 0 (left edge) to 1 (right edge).
double ChartPosition(double weight_g, const ChartScale& scale);

// A line of the list of runs: number, program, start, packs, mean, give-away
// and the verdicts in short: "OK", every check that failed ("gem", "T1",
// "T2"), the weighed of the counted packs ("2/368") when too few were
// weighed to judge, "-" when there is nothing to judge.
std::string RunLine(const record::RunSummary& summary, char separator);

// Give-away per hour of a run: its give-away over the time from its first to
// its last pack; none while that is under a minute, when a rate would say
// little.
std::optional<double> GiveAwayPerHourG(const record::RunStatistics& statistics);

}  // namespace screens
