// A production report: the runs a filter selects, each with its statistics
// and verdicts, and their sum. Built from the statistics kept per run, so a
// report over a year reads a row or two per run and never a pack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/audit_trail.h"
#include "record/audit_vocabulary.h"
#include "record/production_store.h"
#include "record/run_statistics.h"

namespace record {

struct ReportRun {
  RunRow run;
  RunStatistics statistics;  // both lanes
  RunStatistics lane_a;
  RunStatistics lane_b;
  int64_t tne_tenths = 0;
  Verdicts verdicts;
};

// The runs of one program at one nominal quantity taken together: one batch,
// judged as one.
struct ReportBatch {
  int program = -1;
  int64_t nominal_g = 0;
  int runs = 0;
  RunStatistics statistics;
  Verdicts verdicts;
};

struct ProductionReport {
  std::string title;  // what was asked for, in words
  std::vector<ReportRun> runs;  // oldest first
  // The runs of prepackages by program and nominal quantity, in the order
  // of their first run.
  std::vector<ReportBatch> batches;
  RunStatistics total;
  // Of the total only when it is one batch: never over runs of different
  // programs or nominals, nor over accumulation runs.
  Verdicts verdicts;
  bool mixed = false;  // the total is no batch (and has no verdicts)
  // The nominal quantity when every run had the same one, for the marks on
  // the histogram.
  std::optional<int64_t> common_nominal_g;
};

ProductionReport BuildReport(ProductionStore& store, const RunFilter& filter, std::string title);
// The same from runs already read (each with its statistics).
ProductionReport BuildReport(std::vector<ReportRun> runs, std::string title);

// The report as plain text, as CSV (one line per run and a total line), and
// as a self-contained HTML page with the histogram drawn in SVG and the
// verdict table.
std::string ReportText(const ProductionReport& report);
// The rules the figures and verdicts follow, as lines of text, with a note
// for each nominal quantity in the report whose TNE comes from outside the
// directive's table.
std::string ReportRules(const ProductionReport& report);
std::string ReportCsv(const ProductionReport& report);
std::string ReportHtml(const ProductionReport& report);

// The audit trail as text and as CSV (one line per changed field), its
// words in one language.
std::string AuditText(const std::vector<AuditEntry>& entries, ReportLanguage language);
std::string AuditCsv(const std::vector<AuditEntry>& entries, ReportLanguage language);

// Local time of calendar milliseconds, "2024-03-05 14:07:09".
std::string ReportTime(int64_t time_ms);

}  // namespace record
