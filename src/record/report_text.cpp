// The report and the audit trail as plain text and as CSV.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outside_text.h"
#include "record/production_report.h"

namespace record {

namespace {

std::string Grams(int64_t tenths) {
  return fmt::format("{}{}.{}", tenths < 0 ? "-" : "", static_cast<long long>(std::llabs(tenths) / 10),
                      static_cast<long long>(std::llabs(tenths) % 10));
}

std::string ProgramName(const RunRow& run) {
  return run.program < 0 ? std::string("none") : fmt::format("{:02}", run.program + 1);
}

std::string ProgramName(int program) { return program < 0 ? std::string("none") : fmt::format("{:02}", program + 1); }

// The figures of a group of packs, each as text, empty where the group has
// none: no weighed pack (mean, spread, extremes, give-away, limits), fewer
// than two (the sample standard deviation), or no nominal quantity (an
// accumulation run: no give-away, no limits).
struct Figures {
  std::string packs, weighed, without_weight, mean, sd, min, max, give_away, give_away_percent, below_t1,
      below_t1_percent, below_t2;
};

Figures FiguresOf(const RunStatistics& s, bool prepackages, int decimals) {
  Figures f;
  f.packs = std::to_string(s.packs);
  f.weighed = std::to_string(s.weighed);
  f.without_weight = std::to_string(s.WithoutWeight());
  if (s.weighed == 0) return f;
  f.mean = fmt::format("{:.{}f}", s.mean_g, decimals);
  if (s.weighed > 1) f.sd = fmt::format("{:.{}f}", s.StandardDeviationG(), decimals);
  f.min = std::to_string(s.min_g);
  f.max = std::to_string(s.max_g);
  if (!prepackages) return f;
  f.give_away = std::to_string(s.excess_g);
  f.give_away_percent = fmt::format("{:.{}f}", s.GiveAwayPercent(), decimals);
  f.below_t1 = std::to_string(s.below_t1);
  f.below_t1_percent = fmt::format("{:.{}f}", s.ShareBelowT1Percent(), decimals);
  f.below_t2 = std::to_string(s.below_t2);
  return f;
}

const char* Shown(const std::string& text) { return text.empty() ? "-" : text.c_str(); }

// A text from the record as a terminal shows it: nothing in it is taken for
// a control sequence.
std::string Visible(std::string_view text) { return platform::VisibleControls(text); }

constexpr std::string_view kStatisticsFormat = "  {:<6} {:>7} {:>8} {:>10} {:>10} {:>8} {:>8} {:>8} {:>12} {:>12} {:>5} {:>7} {:>4}\n";

const std::string kStatisticsHead =
    fmt::format(kStatisticsFormat, "", "packs", "weighed", "no weight", "mean g", "s.d. g", "min g", "max g",
                 "give-away g", "give-away %", "<T1", "<T1 %", "<T2");

std::string StatisticsLine(const char* label, const RunStatistics& s, bool prepackages) {
  const Figures f = FiguresOf(s, prepackages, 2);
  return fmt::format(kStatisticsFormat, label, f.packs.c_str(),
                      f.weighed.c_str(), f.without_weight.c_str(), Shown(f.mean), Shown(f.sd), Shown(f.min),
                      Shown(f.max), Shown(f.give_away), Shown(f.give_away_percent), Shown(f.below_t1),
                      Shown(f.below_t1_percent), Shown(f.below_t2));
}

std::string Incomplete(const Verdicts& v) {
  return fmt::format("incomplete: {} of {} weighed", static_cast<long long>(v.weighed),
                      static_cast<long long>(v.packs));
}

// One verdict as a word: OK or FAILED, "incomplete: ..." when too few packs
// were weighed, empty when there is none to give.
std::string Verdict(const Verdicts& v, bool ok) {
  if (v.incomplete) return Incomplete(v);
  if (!v.applicable) return "";
  return ok ? "OK" : "FAILED";
}

std::string VerdictLine(const Verdicts& v, const char* none_because) {
  if (v.incomplete)
    return "  verdicts: " + Incomplete(v) + " (verdicts need at least 9 in 10 of the counted packs weighed)\n";
  if (!v.applicable) return fmt::format("  verdicts: none ({})\n", none_because);
  return fmt::format("  verdicts: mean >= nominal {}, at most 2.5 % below T1 {}, none below T2 {}\n",
                      v.mean_ok ? "OK" : "FAILED", v.t1_ok ? "OK" : "FAILED", v.t2_ok ? "OK" : "FAILED");
}

std::string LimitsLine(int64_t nominal_g) {
  const int64_t tne = TolerableNegativeErrorTenths(nominal_g);
  return fmt::format("  nominal {} g  TNE {} g  T1 {} g  T2 {} g\n", static_cast<long long>(nominal_g),
                      Grams(tne).c_str(), Grams(nominal_g * 10 - tne).c_str(),
                      Grams(nominal_g * 10 - 2 * tne).c_str());
}

// A cell that is a plain number, as a negative old or new value of a field.
bool PlainNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  bool digit_seen = false;
  bool separator_seen = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit_seen = true;
    } else if ((c == '.' || c == ',') && digit_seen && !separator_seen) {
      separator_seen = true;
    } else {
      return false;
    }
  }
  return text.back() >= '0' && text.back() <= '9';
}

// A text cell: control characters made visible, and a cell a spreadsheet
// would take for a formula (a leading =, +, - or @) turned into text by a
// leading apostrophe; quoted when it holds a comma or a quote.
std::string CsvText(const std::string& raw) {
  std::string text = platform::VisibleControls(raw);
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos && !PlainNumber(text))
    text.insert(0, 1, '\'');
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvStatistics(const RunStatistics& s, const Verdicts& v, bool prepackages) {
  const Figures f = FiguresOf(s, prepackages, 3);
  const std::string give_away = f.give_away.empty() ? "" : f.give_away + ".0";
  return f.packs + "," + f.weighed + "," + f.mean + "," + f.sd + "," + f.min + "," + f.max + "," + give_away + "," +
         f.give_away_percent + "," + f.below_t1 + "," + f.below_t1_percent + "," + f.below_t2 + "," +
         Verdict(v, v.mean_ok) + "," + Verdict(v, v.t1_ok) + "," + Verdict(v, v.t2_ok) + "," + f.without_weight;
}

// Limits and give-away of a total mean something only when every run in it
// is one of prepackages.
bool AllPrepackages(const ProductionReport& report) {
  return !report.runs.empty() &&
         std::none_of(report.runs.begin(), report.runs.end(), [](const ReportRun& row) { return row.run.accumulation; });
}

}  // namespace

// The rules as a header, so that each figure can be checked by hand, and
// where a nominal in the report takes its TNE from outside the directive's
// table, which rule it is.
std::string ReportRules(const ProductionReport& report) {
  std::string text =
      "Rules: TNE by the nominal quantity Qn after the table of directive 76/211/EEC, a percentage rounded up to\n"
      "  0.1 g; T1 = Qn - TNE, T2 = Qn - 2 TNE; a pack below a limit is strictly below it. Per batch (the runs of\n"
      "  one program at one nominal quantity): the mean at least Qn, checked as sum(weight) >= n x Qn in whole\n"
      "  grams; at most 2.5 % of the packs below T1 (2.5 % itself passes); none below T2. s.d. is the sample's\n"
      "  (n - 1). Give-away = sum(weight - Qn), its % of n x Qn. No verdicts over a mix of programs or nominals,\n"
      "  for accumulation runs, or when fewer than 9 in 10 counted packs were weighed. Packs without weight were\n"
      "  counted by the unit's counters, but no status reply carried their weight.\n";
  std::vector<int64_t> noted;
  for (const ReportBatch& batch : report.batches) {
    if (std::find(noted.begin(), noted.end(), batch.nominal_g) != noted.end()) continue;
    noted.push_back(batch.nominal_g);
    switch (TneRuleFor(batch.nominal_g)) {
      case TneRule::OimlAbove10Kg:
        text += fmt::format("Note: nominal {} g is above the directive's table (up to 10 kg): TNE after OIML R 87 (150 g up to 15 kg, 1 % above).\n",
                             static_cast<long long>(batch.nominal_g));
        break;
      case TneRule::NinePercentBelow5G:
        text += fmt::format("Note: nominal {} g is below the directive's table (from 5 g): TNE 9 % of the nominal, as from 5 to 50 g.\n",
                             static_cast<long long>(batch.nominal_g));
        break;
      case TneRule::Directive:
        break;
    }
  }
  return text;
}

std::string ReportText(const ProductionReport& report) {
  std::string text = "Production report: " + report.title + "\n";
  text += ReportRules(report);
  text += fmt::format("{} run(s)\n\n", report.runs.size());
  for (const ReportRun& row : report.runs) {
    const RunRow& run = row.run;
    text += fmt::format("Run {}  program {} \"{}\"  {} .. {}{}\n", static_cast<long long>(run.id),
                   ProgramName(run).c_str(), Visible(run.name).c_str(), ReportTime(run.started_ms).c_str(),
                   run.ended_ms ? ReportTime(*run.ended_ms).c_str() : "running",
                   run.accumulation ? "  (accumulation: no prepackages)" : "");
    text += run.accumulation ? "  no nominal quantity, TNE or limits\n" : LimitsLine(run.nominal_g);
    text += kStatisticsHead;
    text += StatisticsLine("A", row.lane_a, !run.accumulation);
    text += StatisticsLine("B", row.lane_b, !run.accumulation);
    text += StatisticsLine("both", row.statistics, !run.accumulation);
    text += VerdictLine(row.verdicts, run.accumulation ? "accumulation: no prepackages" : "no packs") + "\n";
  }
  // Runs of one program at one nominal taken together, where there are such.
  for (const ReportBatch& batch : report.batches) {
    if (batch.runs < 2) continue;
    text += fmt::format("Program {} at nominal {} g: {} runs together\n", ProgramName(batch.program).c_str(),
                         static_cast<long long>(batch.nominal_g), batch.runs);
    text += LimitsLine(batch.nominal_g);
    text += kStatisticsHead;
    text += StatisticsLine("all", batch.statistics, true);
    text += VerdictLine(batch.verdicts, "no packs") + "\n";
  }
  text += "Total\n";
  text += kStatisticsHead;
  const bool prepackages = AllPrepackages(report);
  text += StatisticsLine("all", report.total, prepackages);
  if (report.mixed && !report.batches.empty()) {
    text += "  verdicts: none over the total: it mixes programs or nominal quantities (or accumulation runs);\n"
            "  verdicts hold for one batch, one program at one nominal quantity, and are given above\n";
  } else {
    text += VerdictLine(report.verdicts, prepackages || report.runs.empty() ? "no packs" : "accumulation: no prepackages");
  }
  return text;
}

std::string ReportCsv(const ProductionReport& report) {
  std::string text =
      "run,program,name,started,ended,nominal_g,tne_g,accumulation,packs,weighed,mean_g,sd_g,min_g,max_g,"
      "give_away_g,give_away_percent,below_t1,below_t1_percent,below_t2,mean_verdict,t1_verdict,t2_verdict,"
      "without_weight\n";
  for (const ReportRun& row : report.runs) {
    const RunRow& run = row.run;
    const std::string nominal = run.accumulation ? "," : fmt::format("{},{}", static_cast<long long>(run.nominal_g),
                                                                      Grams(row.tne_tenths).c_str());
    text += fmt::format("{},{},", static_cast<long long>(run.id), ProgramName(run).c_str()) + CsvText(run.name) + "," +
            ReportTime(run.started_ms) + "," + (run.ended_ms ? ReportTime(*run.ended_ms) : "") + "," + nominal +
            (run.accumulation ? ",1," : ",0,") + CsvStatistics(row.statistics, row.verdicts, !run.accumulation) + "\n";
  }
  // A line per batch of several runs, and the total, judged only when it is
  // one batch.
  for (const ReportBatch& batch : report.batches) {
    if (batch.runs < 2) continue;
    text += fmt::format("program,{},,,,{},{},0,", ProgramName(batch.program).c_str(),
                         static_cast<long long>(batch.nominal_g),
                         Grams(TolerableNegativeErrorTenths(batch.nominal_g)).c_str()) +
            CsvStatistics(batch.statistics, batch.verdicts, true) + "\n";
  }
  text += "total,,,,,,,," + CsvStatistics(report.total, report.verdicts, AllPrepackages(report)) + "\n";
  return text;
}

namespace {

// A changed value as the listing shows it: the remote sessions' Unix
// seconds as local date and time ("-" for a time not reached yet, such as
// the end of a session that has only started), other values as stored.
std::string AuditValue(const std::string& field, const std::string& value, ReportLanguage language) {
  if (IsUnixSecondsField(field) && !value.empty() &&
      value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 12) {
    const long long seconds = std::stoll(value);
    return seconds == 0 ? "-" : ReportTime(seconds * 1000);
  }
  return AuditWord(value, language);
}

}  // namespace

std::string AuditText(const std::vector<AuditEntry>& entries, ReportLanguage language) {
  std::string text;
  for (const AuditEntry& entry : entries) {
    text += fmt::format("{}  {}  {:<16}  {}", static_cast<long long>(entry.seq), ReportTime(entry.time_ms).c_str(),
                         Visible(AuditWord(entry.access, language)).c_str(),
                         Visible(AuditWord(entry.action, language)).c_str());
    if (!entry.subject.empty()) text += "  " + Visible(AuditWord(entry.subject, language));
    if (!entry.user.empty()) text += "  [" + Visible(AuditWord("user", language)) + ": " + Visible(entry.user) + "]";
    text += "\n";
    for (const auto& change : entry.changes)
      text += "    " + Visible(AuditWord(change.field, language)) + ": \"" +
              Visible(AuditValue(change.field, change.old_value, language)) + "\" -> \"" +
              Visible(AuditValue(change.field, change.new_value, language)) + "\"\n";
  }
  return text;
}

std::string AuditCsv(const std::vector<AuditEntry>& entries, ReportLanguage language) {
  // The user's column comes with a trail that names users; a console that
  // never had them switched on lists the columns it always listed.
  const bool with_users =
      std::any_of(entries.begin(), entries.end(), [](const AuditEntry& entry) { return !entry.user.empty(); });
  std::string text = "seq,time,access,action,subject,field,old_value,new_value,hash";
  text += with_users ? ",user\n" : "\n";
  for (const AuditEntry& entry : entries) {
    const std::string tail = with_users ? "," + CsvText(entry.user) + "\n" : "\n";
    const std::string head = std::to_string(entry.seq) + "," + ReportTime(entry.time_ms) + "," +
                             CsvText(AuditWord(entry.access, language)) + "," +
                             CsvText(AuditWord(entry.action, language)) + "," +
                             CsvText(AuditWord(entry.subject, language)) + ",";
    if (entry.changes.empty()) text += head + ",,," + entry.hash + tail;
    for (const auto& change : entry.changes)
      text += head + CsvText(AuditWord(change.field, language)) + "," +
              CsvText(AuditValue(change.field, change.old_value, language)) + "," +
              CsvText(AuditValue(change.field, change.new_value, language)) + "," + entry.hash + tail;
  }
  return text;
}

}  // namespace record
