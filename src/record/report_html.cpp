// The report as one self-contained HTML page: the histogram of the pack
// weights drawn in SVG with the nominal quantity, T1 and T2 marked, the
// verdict table in green and red, and the runs.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/outside_text.h"
#include "record/histogram_axis.h"
#include "record/production_report.h"

namespace record {

namespace {

// Texts from the record may hold anything a program name could: bytes that
// are no UTF-8 (the page says it is) and control characters are made
// visible before the markup is escaped.
std::string Escaped(const std::string& text) {
  // The text is made visible first and escaped after, so anything VisibleControls puts in is
  // escaped too; both quote characters are escaped, so the result can stand in a quoted attribute
  // as well as in element text.
  std::string out;
  for (const char c : platform::VisibleControls(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Layout of the picture in pixels: the plot runs from x = kLeft to kWidth - 20 (730 px wide), and
// bars grow up from the baseline at y = kBottom toward kTop (260 px at most); kMostClasses bounds
// the number of classes FitHistogramAxis may choose.
constexpr int kWidth = 800;
constexpr int kHeight = 320;
constexpr int kLeft = 50;
constexpr int kBottom = 280;
constexpr int kTop = 20;
constexpr int kMostClasses = 400;

std::string Histogram(const ProductionReport& report) {
  const auto& histogram = report.total.histogram;
  // Returning here also keeps begin(), rbegin() and max_element below off an empty map.
  if (histogram.empty()) return "<p>No weighed packs.</p>\n";
  std::vector<AxisMark> limits;
  // The three limit marks are offered only when the report has one common nominal and its first
  // run is not an accumulation run; otherwise the axis is fitted to the weights alone.
  if (report.common_nominal_g && !report.runs.front().run.accumulation) {
    const double nominal = static_cast<double>(*report.common_nominal_g);
    // TNE comes in tenths of a gram; for example, 150 tenths with a nominal of 500 g gives marks
    // at 500, 485 (T1) and 470 (T2).
    const double tne = static_cast<double>(TolerableNegativeErrorTenths(*report.common_nominal_g)) / 10.0;
    limits = {{nominal, "nominal", "#1a7f37"}, {nominal - tne, "T1", "#d4a017"}, {nominal - 2 * tne, "T2", "#cf222e"}};
  }
  // The map is ordered by weight, so begin and rbegin give the lightest and heaviest pack; the
  // axis also splits the limit marks into those it can draw and those it cannot.
  const HistogramAxis axis =
      FitHistogramAxis(histogram.begin()->first, histogram.rbegin()->first, limits, kMostClasses);
  std::vector<int64_t> counts(static_cast<std::size_t>(axis.classes), 0);
  for (const auto& [weight, count] : histogram)
    counts[static_cast<std::size_t>((weight - axis.first_g) / axis.class_g)] += count;
  // The tallest class sets the vertical scale: it fills the full 260 px, and every other bar is
  // scaled to it.
  const int64_t tallest = *std::max_element(counts.begin(), counts.end());
  const double plot_width = kWidth - kLeft - 20;
  // For example, 100 classes give 7.3 px per class.
  const double class_px = plot_width / static_cast<double>(axis.classes);
  // A weight's place: the middle of its class.
  const auto x_of = [&](double weight) {
    // The first weight of a class falls on the middle of its bar: with first_g 480 and class_g 2,
    // weight 484 gives (2 + 0.5) class widths right of kLeft.
    return kLeft + ((weight - static_cast<double>(axis.first_g)) / static_cast<double>(axis.class_g) + 0.5) * class_px;
  };

  std::string svg = fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\">\n",
                           kWidth, kHeight, kWidth, kHeight);
  svg += fmt::format("<rect x=\"0\" y=\"0\" width=\"{}\" height=\"{}\" fill=\"#ffffff\"/>\n", kWidth, kHeight);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Empty classes leave a gap rather than a zero-height rect.
    if (counts[i] == 0) continue;
    // For example, a count of 30 against a tallest of 120 gives 65 px, so the bar's top is at y =
    // 215.
    const double h = static_cast<double>(counts[i]) / static_cast<double>(tallest) * (kBottom - kTop);
    svg += fmt::format("<rect class=\"bar\" x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" fill=\"#4a6fa5\"/>\n",
                  kLeft + static_cast<double>(i) * class_px, kBottom - h, std::max(1.0, class_px - 0.5), h);
  }
  svg += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#000\"/>\n", kLeft, kBottom, kWidth - 20, kBottom);
  // Tick labels sit 16 px under the baseline, and the limit labels 32 px under it, so the two rows
  // do not cover each other.
  for (const int64_t tick : AxisTicks(axis)) {
    const double x = x_of(static_cast<double>(tick));
    svg += fmt::format("<line class=\"tick\" x1=\"{:.2f}\" y1=\"{}\" x2=\"{:.2f}\" y2=\"{}\" stroke=\"#000\"/>\n", x, kBottom,
                        x, kBottom + 4);
    svg += fmt::format("<text class=\"tick\" x=\"{:.2f}\" y=\"{}\" font-size=\"12\" text-anchor=\"middle\">{}</text>\n", x,
                        kBottom + 16, static_cast<long long>(tick));
  }
  svg += fmt::format("<text x=\"{}\" y=\"{}\" font-size=\"12\" text-anchor=\"end\">g</text>\n", kWidth - 4, kBottom + 16);
  // The only label on the vertical axis is the tallest count, at the top left.
  svg += fmt::format("<text x=\"4\" y=\"{}\" font-size=\"12\">{}</text>\n", kTop + 10, static_cast<long long>(tallest));
  // Each drawable limit gets a dashed line over the full plot height, in its own colour.
  for (const AxisMark& mark : axis.on_axis) {
    const double x = x_of(mark.weight_g);
    svg += fmt::format("<line class=\"mark\" x1=\"{:.2f}\" y1=\"{}\" x2=\"{:.2f}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"2\" stroke-dasharray=\"6 3\"/>\n",
                  x, kTop, x, kBottom, mark.colour);
    svg += fmt::format("<text x=\"{:.2f}\" y=\"{}\" font-size=\"12\" fill=\"{}\" text-anchor=\"middle\">{} {:.1f} g</text>\n", x,
                  kBottom + 32, mark.colour, mark.label, mark.weight_g);
  }
  // The class width is shown at the top right, because bars of wide classes sum several weights.
  svg += fmt::format("<text x=\"{}\" y=\"{}\" font-size=\"11\">classes of {} g</text>\n", kWidth - 140, kTop,
                static_cast<long long>(axis.class_g));
  svg += "</svg>\n";
  // The limits no pack came near, with their weights, below the picture.
  std::string beside;
  // Joined with commas, for example "T1 485.0 g, T2 470.0 g".
  for (const AxisMark& mark : axis.off_axis)
    beside += fmt::format("{}{} {:.1f} g", beside.empty() ? "" : ", ", mark.label, mark.weight_g);
  if (!beside.empty()) svg += "<p class=\"off-axis\">Not drawn, no pack near: " + beside + ".</p>\n";
  return svg;
}

std::string Incomplete(const Verdicts& v) {
  return fmt::format("incomplete: {} of {} weighed", static_cast<long long>(v.weighed),
                      static_cast<long long>(v.packs));
}

// The check and value go into the markup unescaped; the callers pass only literals and numbers
// formatted here. Incomplete takes precedence over not applicable, and only an applicable verdict
// is coloured pass or fail.
std::string VerdictRow(const char* check, const Verdicts& v, bool ok, const std::string& value) {
  const std::string head = "<tr><td>" + std::string(check) + "</td><td>" + value + "</td>";
  if (v.incomplete) return head + "<td class=\"none\">" + Incomplete(v) + "</td></tr>\n";
  if (!v.applicable) return head + "<td class=\"none\">no verdict</td></tr>\n";
  return head + "<td class=\"" + (ok ? "pass" : "fail") + "\">" + (ok ? "OK" : "FAILED") + "</td></tr>\n";
}

std::string VerdictTable(const RunStatistics& s, const Verdicts& v) {
  std::string table = "<table class=\"verdicts\">\n<tr><th>Check</th><th>Value</th><th>Verdict</th></tr>\n";
  // With nothing weighed the mean row shows "-"; the T1 and T2 rows still show their counts, such
  // as 0 of 0.
  const std::string mean = s.weighed > 0 ? fmt::format("mean {:.2f} g, give-away {} g ({:.2f} %)", s.mean_g,
                                                        static_cast<long long>(s.excess_g), s.GiveAwayPercent())
                                         : std::string("-");
  table += VerdictRow("Mean at least the nominal quantity", v, v.mean_ok, mean);
  table += VerdictRow("At most 2.5 % of the packs below T1", v, v.t1_ok,
                      fmt::format("{} of {} ({:.2f} %)", static_cast<long long>(s.below_t1),
                             static_cast<long long>(s.weighed), s.ShareBelowT1Percent()));
  table += VerdictRow("No pack below T2", v, v.t2_ok,
                      fmt::format("{} below T2", static_cast<long long>(s.below_t2)));
  return table + "</table>\n";
}

std::string VerdictSection(const ProductionReport& report) {
  // An unmixed report gets one table over the total. A mixed one gets a table per batch, or only a
  // note when it has no batches.
  if (!report.mixed) return VerdictTable(report.total, report.verdicts);
  if (report.batches.empty()) return "<p>No verdicts: accumulation runs hold no prepackages.</p>\n";
  std::string html =
      "<p>No verdict over the total: it mixes programs or nominal quantities. Verdicts hold for one batch, the "
      "runs of one program at one nominal quantity:</p>\n";
  for (const ReportBatch& batch : report.batches) {
    // Programs are stored from 0 and shown from 1, in two digits: program 0 is "01".
    html += fmt::format("<h3>Program {:02}, nominal {} g, {} run(s)</h3>\n", batch.program + 1,
                         static_cast<long long>(batch.nominal_g), batch.runs);
    html += VerdictTable(batch.statistics, batch.verdicts);
  }
  return html;
}

// A run's verdicts in one cell: OK, or every check that failed.
std::string RunVerdictCell(const Verdicts& v) {
  // The same precedence as VerdictRow: incomplete, then no verdict, then the checks.
  if (v.incomplete) return "<td class=\"none\">" + Incomplete(v) + "</td>";
  if (!v.applicable) return "<td class=\"none\">-</td>";
  if (v.AllOk()) return "<td class=\"pass\">OK</td>";
  std::string failed;
  // Failed checks are listed in a fixed order; for example, a failed mean and T2 give "FAILED:
  // mean, T2".
  for (const auto& [ok, name] : {std::pair{v.mean_ok, "mean"}, std::pair{v.t1_ok, "T1"}, std::pair{v.t2_ok, "T2"}}) {
    if (ok) continue;
    failed += failed.empty() ? "FAILED: " : ", ";
    failed += name;
  }
  return "<td class=\"fail\">" + failed + "</td>";
}

// A figure that does not apply is shown as "-", so the columns stay aligned.
std::string Cell(bool shown, const std::string& text) { return "<td>" + (shown ? text : std::string("-")) + "</td>"; }

std::string RunsTable(const ProductionReport& report) {
  std::string table =
      "<table class=\"runs\">\n<tr><th>Run</th><th>Program</th><th>Started</th><th>Ended</th><th>Nominal g</th>"
      "<th>Packs</th><th>Weighed</th><th>Mean g</th><th>s.d. g</th><th>Min g</th><th>Max g</th><th>Give-away g</th>"
      "<th>&lt;T1</th><th>&lt;T2</th><th>Verdicts</th></tr>\n";
  for (const ReportRun& row : report.runs) {
    const RunStatistics& s = row.statistics;
    const bool weighed = s.weighed > 0;
    // Give-away and limit counts mean something only for weighed prepackages; an accumulation run
    // has no nominal to measure them against.
    const bool limits = weighed && !row.run.accumulation;
    // The run name is the only text from the record here and is escaped. A run without an end time
    // shows "running", and the s.d. needs at least two weighed packs.
    table += fmt::format("<tr><td>{}</td><td>{:02} ", static_cast<long long>(row.run.id), row.run.program + 1) +
             Escaped(row.run.name) + "</td><td>" + ReportTime(row.run.started_ms) + "</td><td>" +
             (row.run.ended_ms ? ReportTime(*row.run.ended_ms) : "running") + "</td>" +
             Cell(!row.run.accumulation, std::to_string(row.run.nominal_g)) +
             fmt::format("<td>{}</td><td>{}</td>", static_cast<long long>(s.packs),
                          static_cast<long long>(s.weighed)) +
             Cell(weighed, fmt::format("{:.2f}", s.mean_g)) +
             Cell(s.weighed > 1, fmt::format("{:.2f}", s.StandardDeviationG())) +
             Cell(weighed, std::to_string(s.min_g)) + Cell(weighed, std::to_string(s.max_g)) +
             Cell(limits, std::to_string(s.excess_g)) + Cell(limits, std::to_string(s.below_t1)) +
             Cell(limits, std::to_string(s.below_t2)) + RunVerdictCell(row.verdicts) + "</tr>\n";
  }
  return table + "</table>\n";
}

}  // namespace

// The page is built in a fixed order: an inline style sheet, the escaped title, the rules in a pre
// block, the histogram, the verdicts, then the runs table. The style's pass, fail and none classes
// colour the verdict cells.
std::string ReportHtml(const ProductionReport& report) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Production report</title>\n"
      "<style>\nbody{font-family:sans-serif;margin:24px;color:#111}\n"
      "table{border-collapse:collapse;margin:12px 0}\nth,td{border:1px solid #999;padding:3px 8px;text-align:right}\n"
      "td:first-child,th:first-child{text-align:left}\n.pass{background:#2da44e;color:#fff}\n"
      ".fail{background:#cf222e;color:#fff}\n.none{background:#ddd}\n"
      ".runs td,.runs th{font-size:13px;white-space:nowrap}\n</style>\n</head>\n<body>\n";
  // The title is a text from the record and is escaped like the run names.
  page += "<h1>Production report</h1>\n<p>" + Escaped(report.title) + fmt::format(" &mdash; {} run(s), {} packs</p>\n",
                                                                                report.runs.size(),
                                                                                static_cast<long long>(report.total.packs));
  page += "<pre class=\"rules\">" + Escaped(ReportRules(report)) + "</pre>\n";
  page += "<h2>Pack weights</h2>\n" + Histogram(report);
  page += "<h2>Verdicts</h2>\n" + VerdictSection(report);
  page += "<h2>Runs</h2>\n" + RunsTable(report);
  return page + "</body>\n</html>\n";
}

}  // namespace record
