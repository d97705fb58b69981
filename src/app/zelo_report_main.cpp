// zelo-report: the production record's statistics and verdicts for a run, a
// program or a time span, as text, CSV or an HTML page; the audit trail, and
// the check of its chain. See app/report_command_line.h for the options.
//
// Exit codes: 0 done; 1 wrong arguments or a database that cannot be read
// (at all, or in part: a damaged page or a missing table ends the report
// with the reason, never with a shorter report that looks whole); 3 the
// audit trail's chain is broken (--verify).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "platform/command_help.h"
#include "app/report_command_line.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "record/audit_trail.h"
#include "record/production_report.h"
#include "record/production_store.h"

namespace {

constexpr int kChainBroken = 3;

std::string Title(const app::ReportOptions& options) {
  std::string title;
  if (options.run_id) title = "run " + std::to_string(*options.run_id);
  if (options.program) {
    char text[32];
    std::snprintf(text, sizeof text, "program %02d", *options.program + 1);
    title = text;
  }
  if (title.empty()) title = "all runs";
  if (options.from_ms != INT64_MIN) title += ", from " + record::ReportTime(options.from_ms);
  if (options.to_ms != INT64_MAX) title += ", before " + record::ReportTime(options.to_ms);
  return title;
}

bool Write(const app::ReportOptions& options, const std::string& text) {
  if (options.output.empty()) return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::string error = platform::WriteNamedOutput(
          options.output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
      !error.empty()) {
    std::fprintf(stderr, "zelo-report: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The console's language, as the save file beside the database names its
// message file; Dutch, the console's own, when there is none.
record::ReportLanguage ConsoleLanguage(const std::string& database_path) {
  const std::size_t slash = database_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : database_path.substr(0, slash);
  const auto bytes = platform::ReadFileBytes(directory + "/save.vxw", formats::SaveRecord::kSize);
  if (!bytes) return record::ReportLanguage::Dutch;
  formats::SaveRecord save;
  std::copy_n(bytes->begin(), std::min(bytes->size(), save.bytes().size()), save.bytes().begin());
  return record::ReportLanguageOfMessageFile(save.LanguageFileName());
}

// A read that failed part-way: nothing is written, the reason is.
int ReadFailed(const std::string& reason) {
  std::fprintf(stderr, "zelo-report: the record could not be read whole: %s\n", reason.c_str());
  return 1;
}

// The anchor beside the database: none when there is no such file (a
// record without audit entries yet, or one whose anchor was removed).
struct AnchorFile {
  bool present = false;
  std::optional<record::AuditAnchor> anchor;
};

AnchorFile ReadAnchor(const std::string& database_path) {
  const std::string path = database_path + record::kAuditAnchorSuffix;
  if (!platform::FileExists(path)) return {};
  const auto bytes = platform::ReadFileBytes(path, 4096);
  if (!bytes) return {true, std::nullopt};
  return {true, record::ParseAuditAnchor(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))};
}

int Verify(record::AuditTrail& trail, const std::string& database_path) {
  const AnchorFile anchor = ReadAnchor(database_path);
  if (anchor.present && !anchor.anchor) {
    std::printf("audit trail BROKEN: its anchor %s%s is damaged\n", database_path.c_str(),
                record::kAuditAnchorSuffix);
    return kChainBroken;
  }
  const record::ChainCheck check = trail.Verify(anchor.anchor);
  if (!trail.ReadError().empty()) {
    std::printf("audit trail NOT CHECKED: %s\n", check.problem.c_str());
    return 1;
  }
  // The console anchors a record from its start: entries without an anchor
  // are a trail whose end may have been cut together with its anchor.
  if (check.intact && !anchor.present && check.entries > 0) {
    std::printf("audit trail BROKEN: %lld entries and no anchor %s%s beside the database: entries removed from the "
                "end would not show\n",
                static_cast<long long>(check.entries), database_path.c_str(), record::kAuditAnchorSuffix);
    return kChainBroken;
  }
  if (!check.intact) {
    std::printf("audit trail BROKEN at entry %lld: %s (%lld entries)\n", static_cast<long long>(check.first_bad_seq),
                check.problem.c_str(), static_cast<long long>(check.entries));
    return kChainBroken;
  }
  std::printf("audit trail intact: %lld entries%s\n", static_cast<long long>(check.entries),
              check.anchored ? ", up to its anchor" : " (a new record: no entries and no anchor yet)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (platform::AnswerHelpOrVersion(arguments, "zelo-report", app::kReportUsage, formats::kConsoleVersion)) return 0;
  const app::ParsedReportOptions parsed = app::ParseReportOptions(arguments, platform::ParseLocalTime);
  if (!parsed.options) {
    std::fprintf(stderr, "zelo-report: %s\n%s", parsed.error.c_str(), app::kReportUsage);
    return 1;
  }
  const app::ReportOptions& options = *parsed.options;
  const char* root = std::getenv("ZELO_ROOT");
  const std::string path =
      !options.database.empty()
          ? options.database
          : app::DefaultReportDatabase(root != nullptr ? root : "", platform::DriveRoot(), platform::FileExists);
  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Read, error);
  if (!store) {
    std::fprintf(stderr, "zelo-report: %s\n", error.c_str());
    return 1;
  }
  record::AuditTrail trail(store->Database());
  switch (options.task) {
    case app::ReportOptions::Task::Verify:
      return Verify(trail, path);
    case app::ReportOptions::Task::Audit: {
      auto entries = trail.Entries(options.from_ms, options.to_ms);
      if (!trail.ReadError().empty()) return ReadFailed(trail.ReadError());
      if (options.user)
        std::erase_if(entries, [&options](const record::AuditEntry& entry) { return entry.user != *options.user; });
      const record::ReportLanguage language = options.language ? *options.language : ConsoleLanguage(path);
      return Write(options, options.format == app::ReportOptions::Format::Csv ? record::AuditCsv(entries, language)
                                                                               : record::AuditText(entries, language))
                 ? 0
                 : 1;
    }
    case app::ReportOptions::Task::Report:
      break;
  }
  record::RunFilter filter;
  filter.run_id = options.run_id;
  filter.program = options.program;
  filter.from_ms = options.from_ms;
  filter.to_ms = options.to_ms;
  const record::ProductionReport report = record::BuildReport(*store, filter, Title(options));
  if (!store->ReadError().empty()) return ReadFailed(store->ReadError());
  std::string text;
  switch (options.format) {
    case app::ReportOptions::Format::Text:
      text = record::ReportText(report);
      break;
    case app::ReportOptions::Format::Csv:
      text = record::ReportCsv(report);
      break;
    case app::ReportOptions::Format::Html:
      text = record::ReportHtml(report);
      break;
  }
  return Write(options, text) ? 0 : 1;
}
