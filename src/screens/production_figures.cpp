/*
 * Turns a run's statistics into the fixed-width texts and chart classes of the Productie screen,
 * without drawing. FigureText gives one table cell and RunLine one line of the run list; both put
 * the chosen decimal separator into fmt's output through WithSeparator. ScaleFor fixes the chart's
 * classes, and ClassCounts and ChartPosition place the histogram and the marks on them. No state
 * is kept between calls.
 */
#include "screens/production_figures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/outside_text.h"
#include "record/tolerable_negative_error.h"

namespace screens {

namespace {

// fmt always writes '.', so the separator is swapped in afterwards; every '.' in the text is
// replaced.
std::string WithSeparator(std::string text, char separator) {
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

}  // namespace

// Sign and digits are written apart so that -5 tenths gives "-0,5" rather than "0,-5": 5 / 10 = 0
// and 5 % 10 = 5.
std::string TenthsText(int64_t tenths, char separator) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld%c%lld", tenths < 0 ? "-" : "", static_cast<long long>(std::llabs(tenths) / 10),
                separator, static_cast<long long>(std::llabs(tenths) % 10));
  return text;
}

std::string FigureText(const record::RunStatistics& s, FigureRow row, char separator, bool prepackages) {
  const bool weighed = s.weighed > 0;
  // Without prepackages (an accumulation program) the T1, T2 and give-away cells show "-" even
  // when packs were weighed.
  const bool limits = weighed && prepackages;
  switch (row) {
    case FigureRow::Packs:
      return fmt::format("{:7}", s.packs);
    case FigureRow::Weighed:
      return fmt::format("{:7}", s.weighed);
    case FigureRow::Mean:
      return weighed ? WithSeparator(fmt::format("{:7.1f}", s.mean_g), separator) : "      -";
    case FigureRow::Deviation:
      // A spread needs at least two weighed packs; with one the cell is "-".
      return s.weighed > 1 ? WithSeparator(fmt::format("{:7.2f}", s.StandardDeviationG()), separator) : "      -";
    case FigureRow::Min:
      return weighed ? fmt::format("{:7}", s.min_g) : "      -";
    case FigureRow::Max:
      return weighed ? fmt::format("{:7}", s.max_g) : "      -";
    case FigureRow::BelowT1:
      return limits ? fmt::format("{:7}", s.below_t1) : "      -";
    case FigureRow::BelowT2:
      return limits ? fmt::format("{:7}", s.below_t2) : "      -";
    case FigureRow::GiveAway:
      return limits ? fmt::format("{:7}", s.excess_g) : "      -";
    case FigureRow::WithoutWeight:
      return fmt::format("{:7}", s.WithoutWeight());
  }
  // Reached only for a row value outside the enum.
  return "";
}

ChartScale ScaleFor(const std::map<int64_t, int64_t>& histogram, int64_t nominal_g, int64_t tne_tenths, int bars) {
  ChartScale scale;
  scale.bars = std::max(1, bars);
  if (nominal_g > 0 && tne_tenths > 0) {
    // 2.5 TNE either side of the nominal, which starts the middle class: T2
    // and the room below it in view, and as much above.
    const int64_t half_g = (25 * tne_tenths + 99) / 100;
    scale.class_g = std::max<int64_t>(1, (2 * half_g + scale.bars - 1) / scale.bars);
    scale.first_g = nominal_g - scale.class_g * (scale.bars / 2);
    return scale;
  }
  if (histogram.empty()) return scale;
  const int64_t low = histogram.begin()->first;
  // Example: weights 100 to 120 give span 21; with 44 bars, class_g = 1 and first_g = 100 - (44 -
  // 21) / 2 = 89.
  const int64_t span = histogram.rbegin()->first - low + 1;
  scale.class_g = std::max<int64_t>(1, (span + scale.bars - 1) / scale.bars);
  // Centred on the packs.
  scale.first_g = low - (scale.class_g * scale.bars - span) / 2;
  return scale;
}

std::vector<int64_t> ClassCounts(const std::map<int64_t, int64_t>& histogram, const ChartScale& scale) {
  std::vector<int64_t> counts(static_cast<std::size_t>(scale.bars), 0);
  if (scale.bars <= 0) return counts;
  for (const auto& [weight, count] : histogram) {
    // Division truncates toward zero, so a weight just below first_g takes one off to land below
    // class 0. For example, 455 with first_g 456 and class_g 2 gives 0 - 1 = -1. The clamp puts
    // every weight below the chart in the first class and every weight above it in the last.
    const int64_t index = (weight - scale.first_g) / scale.class_g - (weight < scale.first_g ? 1 : 0);
    counts[static_cast<std::size_t>(std::clamp<int64_t>(index, 0, scale.bars - 1))] += count;
  }
  return counts;
}

double ChartPosition(double weight_g, const ChartScale& scale) {
  if (scale.bars <= 0) return 0.0;
  const double width = static_cast<double>(scale.class_g * scale.bars);
  return std::clamp((weight_g - static_cast<double>(scale.first_g)) / width, 0.0, 1.0);
}

std::string RunLine(const record::RunSummary& summary, char separator) {
  const record::RunRow& run = summary.run;
  const record::RunStatistics& s = summary.statistics;
  const auto seconds = static_cast<time_t>(run.started_ms / 1000);
  tm local{};
  char start[16] = "?";
  // If the start time cannot be converted, the column keeps "?".
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(start, sizeof start, "%d-%m %H:%M", &local);
  const record::Verdicts v = record::Judge(s, run.accumulation);
  std::string verdict;
  if (v.incomplete) {
    verdict = std::to_string(v.weighed) + "/" + std::to_string(v.packs);
  } else if (!v.applicable) {
    verdict = "-";
  } else if (v.AllOk()) {
    verdict = "OK";
  } else {
    // The failed checks are joined with spaces, e.g. "gem T2".
    for (const auto& [ok, name] : {std::pair{v.mean_ok, "gem"}, std::pair{v.t1_ok, "T1"}, std::pair{v.t2_ok, "T2"}})
      if (!ok) verdict += (verdict.empty() ? "" : " ") + std::string(name);
  }
  const std::string program = run.program >= 0 ? fmt::format("{:02}", run.program + 1) : "--";
  const bool weighed = s.weighed > 0;
  const std::string mean = weighed ? fmt::format("{:.1f}", s.mean_g) : "-";
  // An accumulation run has no give-away, so it shows "-".
  const std::string give_away = weighed && !run.accumulation ? fmt::format("{:+.2f}%", s.GiveAwayPercent()) : "-";
  const std::string figures = fmt::format("{:7} {:>7} {:>7}", s.packs, mean, give_away);
  // The name in code page 437 bytes, cut or filled to twelve of them.
  std::string name = platform::CodePage437FromUtf8(run.name).substr(0, 12);
  name.resize(12, ' ');
  return fmt::format("{:5} {} {} {} {} {}", run.id, program, name, start, WithSeparator(figures, separator), verdict);
}

std::optional<double> GiveAwayPerHourG(const record::RunStatistics& statistics) {
  constexpr int64_t kShortestSpanMs = 60'000;
  const int64_t span_ms = statistics.last_ms - statistics.first_ms;
  if (statistics.weighed < 2 || span_ms < kShortestSpanMs) return std::nullopt;
  // Example: an excess of 120 g over 1,800,000 ms (half an hour) gives 120 x 3,600,000 / 1,800,000
  // = 240 g per hour.
  return static_cast<double>(statistics.excess_g) * 3'600'000.0 / static_cast<double>(span_ms);
}

}  // namespace screens
