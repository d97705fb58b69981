// The report and the audit trail as plain text and as CSV.
#include <cstdio>
#include <string>

#include "record/production_report.h"
#include "record/report_format.h"

namespace record {

namespace {

std::string Grams(int64_t tenths) { return ReportFormat("%lld.%lld", static_cast<long long>(tenths / 10),
                                                  static_cast<long long>(tenths % 10)); }

const char* Verdict(bool applicable, bool ok) { return !applicable ? "-" : ok ? "OK" : "FAILED"; }

std::string ProgramName(const RunRow& run) {
  return run.program < 0 ? std::string("none") : ReportFormat("%02d", run.program + 1);
}

constexpr const char* kStatisticsHead =
    "          packs  weighed     mean g   s.d. g    min g    max g  give-away g  give-away %   <T1   <T1 %  <T2\n";

std::string StatisticsLine(const char* label, const RunStatistics& s) {
  return ReportFormat("  %-6s %7lld %8lld %10.2f %8.2f %8lld %8lld %12.0f %12.2f %6lld %6.2f %4lld\n", label,
                static_cast<long long>(s.packs), static_cast<long long>(s.weighed), s.mean_g, s.StandardDeviationG(),
                static_cast<long long>(s.weighed > 0 ? s.min_g : 0), static_cast<long long>(s.weighed > 0 ? s.max_g : 0),
                s.excess_g, s.GiveAwayPercent(), static_cast<long long>(s.below_t1), s.ShareBelowT1Percent(),
                static_cast<long long>(s.below_t2));
}

std::string VerdictLine(const Verdicts& v) {
  return ReportFormat("  verdicts: mean >= nominal %s, at most 2.5 %% below T1 %s, none below T2 %s\n",
                Verdict(v.applicable, v.mean_ok), Verdict(v.applicable, v.t1_ok), Verdict(v.applicable, v.t2_ok));
}

std::string CsvText(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvStatistics(const RunStatistics& s, const Verdicts& v) {
  return ReportFormat("%lld,%lld,%.3f,%.3f,%lld,%lld,%.1f,%.3f,%lld,%.3f,%lld,%s,%s,%s", static_cast<long long>(s.packs),
                static_cast<long long>(s.weighed), s.mean_g, s.StandardDeviationG(),
                static_cast<long long>(s.weighed > 0 ? s.min_g : 0), static_cast<long long>(s.weighed > 0 ? s.max_g : 0),
                s.excess_g, s.GiveAwayPercent(), static_cast<long long>(s.below_t1), s.ShareBelowT1Percent(),
                static_cast<long long>(s.below_t2), Verdict(v.applicable, v.mean_ok), Verdict(v.applicable, v.t1_ok),
                Verdict(v.applicable, v.t2_ok));
}

}  // namespace

std::string ReportText(const ProductionReport& report) {
  std::string text = "Production report: " + report.title + "\n";
  text += ReportFormat("%zu run(s)\n\n", report.runs.size());
  for (const ReportRun& row : report.runs) {
    const RunRow& run = row.run;
    text += ReportFormat("Run %lld  program %s \"%s\"  %s .. %s%s\n", static_cast<long long>(run.id),
                   ProgramName(run).c_str(), run.name.c_str(), ReportTime(run.started_ms).c_str(),
                   run.ended_ms ? ReportTime(*run.ended_ms).c_str() : "running",
                   run.accumulation ? "  (accumulation: no prepackages)" : "");
    text += ReportFormat("  nominal %lld g  TNE %s g  T1 %s g  T2 %s g\n", static_cast<long long>(run.nominal_g),
                   Grams(row.tne_tenths).c_str(), Grams(run.nominal_g * 10 - row.tne_tenths).c_str(),
                   Grams(run.nominal_g * 10 - 2 * row.tne_tenths).c_str());
    text += kStatisticsHead;
    text += StatisticsLine("A", row.lane_a);
    text += StatisticsLine("B", row.lane_b);
    text += StatisticsLine("both", row.statistics);
    text += VerdictLine(row.verdicts) + "\n";
  }
  text += "Total\n";
  text += kStatisticsHead;
  text += StatisticsLine("all", report.total);
  text += VerdictLine(report.verdicts);
  return text;
}

std::string ReportCsv(const ProductionReport& report) {
  std::string text =
      "run,program,name,started,ended,nominal_g,tne_g,accumulation,packs,weighed,mean_g,sd_g,min_g,max_g,"
      "give_away_g,give_away_percent,below_t1,below_t1_percent,below_t2,mean_verdict,t1_verdict,t2_verdict\n";
  for (const ReportRun& row : report.runs) {
    const RunRow& run = row.run;
    text += ReportFormat("%lld,%s,", static_cast<long long>(run.id), ProgramName(run).c_str()) + CsvText(run.name) + "," +
            ReportTime(run.started_ms) + "," + (run.ended_ms ? ReportTime(*run.ended_ms) : "") + "," +
            ReportFormat("%lld,%s,%d,", static_cast<long long>(run.nominal_g), Grams(row.tne_tenths).c_str(),
                   run.accumulation ? 1 : 0) +
            CsvStatistics(row.statistics, row.verdicts) + "\n";
  }
  text += "total,,,,,,,," + CsvStatistics(report.total, report.verdicts) + "\n";
  return text;
}

std::string AuditText(const std::vector<AuditEntry>& entries) {
  std::string text;
  for (const AuditEntry& entry : entries) {
    text += ReportFormat("%lld  %s  %-16s  %s", static_cast<long long>(entry.seq), ReportTime(entry.time_ms).c_str(),
                   entry.access.c_str(), entry.action.c_str());
    if (!entry.subject.empty()) text += "  " + entry.subject;
    text += "\n";
    for (const auto& change : entry.changes)
      text += "    " + change.field + ": \"" + change.old_value + "\" -> \"" + change.new_value + "\"\n";
  }
  return text;
}

std::string AuditCsv(const std::vector<AuditEntry>& entries) {
  std::string text = "seq,time,access,action,subject,field,old_value,new_value,hash\n";
  for (const AuditEntry& entry : entries) {
    const std::string head = std::to_string(entry.seq) + "," + ReportTime(entry.time_ms) + "," +
                             CsvText(entry.access) + "," + CsvText(entry.action) + "," + CsvText(entry.subject) + ",";
    if (entry.changes.empty()) text += head + ",,," + entry.hash + "\n";
    for (const auto& change : entry.changes)
      text += head + CsvText(change.field) + "," + CsvText(change.old_value) + "," + CsvText(change.new_value) + "," +
              entry.hash + "\n";
  }
  return text;
}

}  // namespace record
