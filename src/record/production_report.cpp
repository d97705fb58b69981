#include "record/production_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace record {

ProductionReport BuildReport(ProductionStore& store, const RunFilter& filter, std::string title) {
  ProductionReport report;
  report.title = std::move(title);
  std::vector<RunRow> runs = store.Runs(filter);
  std::reverse(runs.begin(), runs.end());
  bool any_accumulation = false;
  bool one_nominal = true;
  for (RunRow& run : runs) {
    ReportRun row;
    row.lane_a = store.StatisticsOfRun(run.id, 'A');
    row.lane_b = store.StatisticsOfRun(run.id, 'B');
    row.statistics = row.lane_a;
    row.statistics.Merge(row.lane_b);
    row.tne_tenths = TolerableNegativeErrorTenths(run.nominal_g);
    row.verdicts = Judge(row.statistics, run.accumulation);
    any_accumulation = any_accumulation || run.accumulation;
    if (!report.runs.empty() && report.runs.front().run.nominal_g != run.nominal_g) one_nominal = false;
    report.total.Merge(row.statistics);
    row.run = std::move(run);
    report.runs.push_back(std::move(row));
  }
  report.verdicts = Judge(report.total, any_accumulation);
  if (!report.runs.empty() && one_nominal) report.common_nominal_g = report.runs.front().run.nominal_g;
  return report;
}

std::string ReportTime(int64_t time_ms) {
  const auto seconds = static_cast<time_t>(time_ms / 1000);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::to_string(time_ms);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace record
