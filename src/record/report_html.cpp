// The report as one self-contained HTML page: the histogram of the pack
// weights drawn in SVG with the nominal quantity, T1 and T2 marked, the
// verdict table in green and red, and the runs.
#include <algorithm>
#include <cstdio>
#include <string>

#include "record/production_report.h"
#include "record/report_format.h"

namespace record {

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr int kWidth = 800;
constexpr int kHeight = 320;
constexpr int kLeft = 50;
constexpr int kBottom = 280;
constexpr int kTop = 20;
constexpr int kMostClasses = 400;

struct Mark {
  double weight_g;
  const char* label;
  const char* colour;
};

std::string Histogram(const ProductionReport& report) {
  const auto& histogram = report.total.histogram;
  if (histogram.empty()) return "<p>No weighed packs.</p>\n";
  std::vector<Mark> marks;
  if (report.common_nominal_g && !report.runs.front().run.accumulation) {
    const double nominal = static_cast<double>(*report.common_nominal_g);
    const double tne = static_cast<double>(TolerableNegativeErrorTenths(*report.common_nominal_g)) / 10.0;
    marks = {{nominal, "nominal", "#1a7f37"}, {nominal - tne, "T1", "#d4a017"}, {nominal - 2 * tne, "T2", "#cf222e"}};
  }
  double low = static_cast<double>(histogram.begin()->first);
  double high = static_cast<double>(histogram.rbegin()->first);
  for (const Mark& mark : marks) {
    low = std::min(low, mark.weight_g - 1);
    high = std::max(high, mark.weight_g + 1);
  }
  // Classes of 1 g, or wider when the range would not fit the picture.
  const auto span = static_cast<int64_t>(high - low) + 1;
  const int64_t width_g = std::max<int64_t>(1, (span + kMostClasses - 1) / kMostClasses);
  const auto first = static_cast<int64_t>(low);
  const int64_t classes = span / width_g + 1;
  std::vector<int64_t> counts(static_cast<std::size_t>(classes), 0);
  for (const auto& [weight, count] : histogram) counts[static_cast<std::size_t>((weight - first) / width_g)] += count;
  const int64_t tallest = *std::max_element(counts.begin(), counts.end());
  const double plot_width = kWidth - kLeft - 20;
  const double class_px = plot_width / static_cast<double>(classes);
  const auto x_of = [&](double weight) { return kLeft + (weight - static_cast<double>(first)) / static_cast<double>(width_g) * class_px; };

  std::string svg = ReportFormat("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                           kWidth, kHeight, kWidth, kHeight);
  svg += ReportFormat("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", kWidth, kHeight);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const double h = static_cast<double>(counts[i]) / static_cast<double>(tallest) * (kBottom - kTop);
    svg += ReportFormat("<rect class=\"bar\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4a6fa5\"/>\n",
                  kLeft + static_cast<double>(i) * class_px, kBottom - h, std::max(1.0, class_px - 0.5), h);
  }
  svg += ReportFormat("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000\"/>\n", kLeft, kBottom, kWidth - 20, kBottom);
  svg += ReportFormat("<text x=\"%d\" y=\"%d\" font-size=\"12\">%lld g</text>\n", kLeft, kBottom + 16, static_cast<long long>(first));
  svg += ReportFormat("<text x=\"%d\" y=\"%d\" font-size=\"12\" text-anchor=\"end\">%lld g</text>\n", kWidth - 20, kBottom + 16,
                static_cast<long long>(first + classes * width_g - 1));
  svg += ReportFormat("<text x=\"4\" y=\"%d\" font-size=\"12\">%lld</text>\n", kTop + 10, static_cast<long long>(tallest));
  for (const Mark& mark : marks) {
    const double x = x_of(mark.weight_g + 0.5 * static_cast<double>(width_g));
    svg += ReportFormat("<line class=\"mark\" x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\" "
                  "stroke-dasharray=\"6 3\"/>\n",
                  x, kTop, x, kBottom, mark.colour);
    svg += ReportFormat("<text x=\"%.2f\" y=\"%d\" font-size=\"12\" fill=\"%s\" text-anchor=\"middle\">%s %.1f g</text>\n", x,
                  kBottom + 32, mark.colour, mark.label, mark.weight_g);
  }
  svg += ReportFormat("<text x=\"%d\" y=\"%d\" font-size=\"11\">classes of %lld g</text>\n", kWidth - 140, kTop,
                static_cast<long long>(width_g));
  return svg + "</svg>\n";
}

std::string VerdictRow(const char* check, bool applicable, bool ok, const std::string& value) {
  if (!applicable)
    return "<tr><td>" + std::string(check) + "</td><td>" + value + "</td><td class=\"none\">no verdict</td></tr>\n";
  return "<tr><td>" + std::string(check) + "</td><td>" + value + "</td><td class=\"" + (ok ? "pass" : "fail") +
         "\">" + (ok ? "OK" : "FAILED") + "</td></tr>\n";
}

std::string VerdictTable(const ProductionReport& report) {
  const RunStatistics& s = report.total;
  const Verdicts& v = report.verdicts;
  std::string table = "<table class=\"verdicts\">\n<tr><th>Check</th><th>Value</th><th>Verdict</th></tr>\n";
  table += VerdictRow("Mean at least the nominal quantity", v.applicable, v.mean_ok,
                      ReportFormat("mean %.2f g, give-away %.0f g (%.2f %%)", s.mean_g, s.excess_g, s.GiveAwayPercent()));
  table += VerdictRow("At most 2.5 % of the packs below T1", v.applicable, v.t1_ok,
                      ReportFormat("%lld of %lld (%.2f %%)", static_cast<long long>(s.below_t1),
                             static_cast<long long>(s.weighed), s.ShareBelowT1Percent()));
  table += VerdictRow("No pack below T2", v.applicable, v.t2_ok,
                      ReportFormat("%lld below T2", static_cast<long long>(s.below_t2)));
  return table + "</table>\n";
}

std::string RunsTable(const ProductionReport& report) {
  std::string table =
      "<table class=\"runs\">\n<tr><th>Run</th><th>Program</th><th>Started</th><th>Ended</th><th>Nominal g</th>"
      "<th>Packs</th><th>Weighed</th><th>Mean g</th><th>s.d. g</th><th>Min g</th><th>Max g</th><th>Give-away g</th>"
      "<th>&lt;T1</th><th>&lt;T2</th><th>Verdicts</th></tr>\n";
  for (const ReportRun& row : report.runs) {
    const RunStatistics& s = row.statistics;
    const Verdicts& v = row.verdicts;
    const bool all_ok = v.mean_ok && v.t1_ok && v.t2_ok;
    table += ReportFormat("<tr><td>%lld</td><td>%02d ", static_cast<long long>(row.run.id), row.run.program + 1) +
             Escaped(row.run.name) + "</td><td>" + ReportTime(row.run.started_ms) + "</td><td>" +
             (row.run.ended_ms ? ReportTime(*row.run.ended_ms) : "running") + "</td>" +
             ReportFormat("<td>%lld</td><td>%lld</td><td>%lld</td><td>%.2f</td><td>%.2f</td><td>%lld</td><td>%lld</td>"
                    "<td>%.0f</td><td>%lld</td><td>%lld</td>",
                    static_cast<long long>(row.run.nominal_g), static_cast<long long>(s.packs),
                    static_cast<long long>(s.weighed), s.mean_g, s.StandardDeviationG(),
                    static_cast<long long>(s.weighed > 0 ? s.min_g : 0),
                    static_cast<long long>(s.weighed > 0 ? s.max_g : 0), s.excess_g,
                    static_cast<long long>(s.below_t1), static_cast<long long>(s.below_t2)) +
             (!v.applicable ? "<td class=\"none\">-</td>"
                            : std::string("<td class=\"") + (all_ok ? "pass\">OK" : "fail\">FAILED") + "</td>") +
             "</tr>\n";
  }
  return table + "</table>\n";
}

}  // namespace

std::string ReportHtml(const ProductionReport& report) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Production report</title>\n"
      "<style>\nbody{font-family:sans-serif;margin:24px;color:#111}\n"
      "table{border-collapse:collapse;margin:12px 0}\nth,td{border:1px solid #999;padding:3px 8px;text-align:right}\n"
      "td:first-child,th:first-child{text-align:left}\n.pass{background:#2da44e;color:#fff}\n"
      ".fail{background:#cf222e;color:#fff}\n.none{background:#ddd}\n"
      ".runs td,.runs th{font-size:13px;white-space:nowrap}\n</style>\n</head>\n<body>\n";
  page += "<h1>Production report</h1>\n<p>" + Escaped(report.title) + ReportFormat(" &mdash; %zu run(s), %lld packs</p>\n",
                                                                                report.runs.size(),
                                                                                static_cast<long long>(report.total.packs));
  page += "<h2>Pack weights</h2>\n" + Histogram(report);
  page += "<h2>Verdicts</h2>\n" + VerdictTable(report);
  page += "<h2>Runs</h2>\n" + RunsTable(report);
  return page + "</body>\n</html>\n";
}

}  // namespace record
