// The command line of zelo-report.
//
//   zelo-report [--db FILE] [--run ID | --program NN] [--from TIME] [--to TIME]
//               [--format text|csv|html] [--output FILE]
//   zelo-report [--db FILE] --audit [--from TIME] [--to TIME] [--format text|csv]
//               [--language nl|gb|d] [--user NAME]
//   zelo-report [--db FILE] --verify
//
// TIME is local time (2024-03-05, 2024-03-05T14:07, 2024-03-05T14:07:09);
// runs are chosen by their start, audit entries by their time. NN is the
// program number as the console shows it (01 to 90). The audit trail is
// listed in the console's language (the one save.vxw beside the database
// names) unless --language chooses one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/audit_vocabulary.h"

namespace app {

struct ReportOptions {
  enum class Task { Report, Audit, Verify };
  enum class Format { Text, Csv, Html };
  Task task = Task::Report;
  Format format = Format::Text;
  std::string database;  // empty: $ZELO_ROOT/vxwork/production.db
  std::string output;    // empty: standard output
  std::optional<int64_t> run_id;
  std::optional<int> program;  // zero-based
  int64_t from_ms = INT64_MIN;
  int64_t to_ms = INT64_MAX;
  std::optional<record::ReportLanguage> language;  // none: the console's
  std::optional<std::string> user;                 // the audit entries of this user only
};

struct ParsedReportOptions {
  std::optional<ReportOptions> options;
  std::string error;
};

// Times are turned into calendar milliseconds by `to_seconds` (local time).
ParsedReportOptions ParseReportOptions(const std::vector<std::string>& arguments,
                                       std::optional<int64_t> (*to_seconds)(std::string_view));

extern const char* const kReportUsage;

// The drive C: of the kiosk service (its StateDirectory), whose record an
// administrator on the plant PC means.
inline constexpr const char* kServiceDriveRoot = "/var/lib/zelo";

// The record read without --db: $ZELO_ROOT's when ZELO_ROOT is set
// (root_from_environment); else the user's own drive C: (own_root) when it
// holds a record, else the service's.
std::string DefaultReportDatabase(const std::string& root_from_environment, const std::string& own_root,
                                  bool (*record_exists)(const std::string& path));

}  // namespace app
