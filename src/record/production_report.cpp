/*
 * Builds the production report from stored runs. Each run's two lanes are merged into its
 * statistics and judged. Runs of one program at one nominal quantity are pooled into batches that
 * are judged again, and every run adds to the total. The store-reading overload only gathers rows
 * and lane statistics for the list overload, which does the work.
 */
#include "record/production_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace record {

ProductionReport BuildReport(ProductionStore& store, const RunFilter& filter, std::string title) {
  std::vector<RunRow> rows = store.Runs(filter);
  // The rows are used in the reverse of the order the store returns them, and the report keeps
  // that order.
  std::reverse(rows.begin(), rows.end());
  std::vector<ReportRun> runs;
  for (RunRow& run : rows) {
    ReportRun row;
    row.lane_a = store.StatisticsOfRun(run.id, 'A');
    row.lane_b = store.StatisticsOfRun(run.id, 'B');
    row.run = std::move(run);
    runs.push_back(std::move(row));
  }
  return BuildReport(std::move(runs), std::move(title));
}

ProductionReport BuildReport(std::vector<ReportRun> runs, std::string title) {
  ProductionReport report;
  report.title = std::move(title);
  bool any_accumulation = false;
  bool one_nominal = true;
  for (ReportRun& row : runs) {
    const RunRow& run = row.run;
    row.statistics = row.lane_a;
    row.statistics.Merge(row.lane_b);
    // Accumulation runs have no tolerable negative error, so they get 0.
    row.tne_tenths = run.accumulation ? 0 : TolerableNegativeErrorTenths(run.nominal_g);
    row.verdicts = Judge(row.statistics, run.accumulation);
    any_accumulation = any_accumulation || run.accumulation;
    // Each run is compared with the first one, so a single differing nominal clears one_nominal
    // for good.
    if (!report.runs.empty() && report.runs.front().run.nominal_g != run.nominal_g) one_nominal = false;
    report.total.Merge(row.statistics);
    if (!run.accumulation) {
      // Runs are matched by program and nominal: two runs of program 3 at 500 g share a batch, and
      // one at 250 g starts another.
      auto batch = std::find_if(report.batches.begin(), report.batches.end(), [&](const ReportBatch& b) {
        return b.program == run.program && b.nominal_g == run.nominal_g;
      });
      if (batch == report.batches.end()) {
        report.batches.push_back(ReportBatch{run.program, run.nominal_g, 0, {}, {}});
        batch = report.batches.end() - 1;
      }
      ++batch->runs;
      batch->statistics.Merge(row.statistics);
    }
    report.runs.push_back(std::move(row));
  }
  // Batches are judged only after all their runs are merged.
  for (ReportBatch& batch : report.batches) batch.verdicts = Judge(batch.statistics, false);
  // The total is a batch when all its runs are one program's at one nominal.
  report.mixed = any_accumulation || report.batches.size() > 1;
  if (!report.mixed && !report.batches.empty()) report.verdicts = report.batches.front().verdicts;
  if (!report.runs.empty() && one_nominal) report.common_nominal_g = report.runs.front().run.nominal_g;
  return report;
}

std::string ReportTime(int64_t time_ms) {
  const auto seconds = static_cast<time_t>(time_ms / 1000);
  tm local{};
  // When no local time can be made, the raw milliseconds are shown instead.
  if (localtime_r(&seconds, &local) == nullptr) return std::to_string(time_ms);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace record
