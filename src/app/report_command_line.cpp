/*
 * Parses zelo-report's arguments into ReportOptions and picks the default database. Each option
 * takes the next argument as its value, except --audit and --verify, which stand alone; when an
 * option repeats, the last one wins. Rules that involve two options run after the loop, so the
 * order on the command line does not matter. Times are turned into seconds by a function the
 * caller passes in and kept as milliseconds. Any failure returns no options and an error text.
 */
#include "app/report_command_line.h"

#include <charconv>

namespace app {

const char* const kReportUsage =
    "usage: zelo-report [--db FILE] [--run ID | --program NN] [--from TIME] [--to TIME]\n"
    "                   [--format text|csv|html] [--output FILE]\n"
    "       zelo-report [--db FILE] --audit [--from TIME] [--to TIME] [--format text|csv]\n"
    "                   [--language nl|gb|d] [--user NAME]\n"
    "       zelo-report [--db FILE] --verify\n"
    "\n"
    "TIME is local time: 2024-03-05, 2024-03-05T14:07 or 2024-03-05T14:07:09.\n"
    "NN is the program number as the console shows it, 01 to 90.\n"
    "\n"
    "The database is $ZELO_ROOT/vxwork/production.db unless --db names one;\n"
    "without ZELO_ROOT, the user's own (~/.local/share/zelo) when there is one,\n"
    "else the kiosk service's, /var/lib/zelo/vxwork/production.db.\n"
    "\n"
    "The audit trail is listed in the console's language (save.vxw beside the\n"
    "database) unless --language chooses Dutch (nl), English (gb) or German (d).\n"
    "--user lists only the entries of one named user (\"console\" for what the\n"
    "console did by itself, \"remote:NAME\" for the browser view).\n";

// The root from the environment wins even when no record lies there. The user's own root is used
// only if record_exists finds its record; otherwise the service's root.
std::string DefaultReportDatabase(const std::string& root_from_environment, const std::string& own_root,
                                  bool (*record_exists)(const std::string& path)) {
  constexpr const char* kRecord = "/vxwork/production.db";
  if (!root_from_environment.empty()) return root_from_environment + kRecord;
  if (record_exists(own_root + kRecord)) return own_root + kRecord;
  return std::string(kServiceDriveRoot) + kRecord;
}

namespace {

// The whole text must be a number: "5x", "+5" and " 5" are refused, "05" gives 5, and a value
// outside low..high is refused.
std::optional<int64_t> WholeNumber(const std::string& text, int64_t low, int64_t high) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

ParsedReportOptions ParseReportOptions(const std::vector<std::string>& arguments,
                                       std::optional<int64_t> (*to_seconds)(std::string_view)) {
  ReportOptions options;
  const auto fail = [](const std::string& error) { return ParsedReportOptions{std::nullopt, error}; };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Neither task takes a value; if both are given, the later one counts.
    if (option == "--audit" || option == "--verify") {
      options.task = option == "--audit" ? ReportOptions::Task::Audit : ReportOptions::Task::Verify;
      continue;
    }
    // Any other option takes the next argument, even one that looks like an option: "--db --audit"
    // sets the database to "--audit".
    if (i + 1 >= arguments.size()) return fail(option + " needs a value");
    const std::string& value = arguments[++i];
    if (option == "--db") {
      options.database = value;
    } else if (option == "--output") {
      options.output = value;
    } else if (option == "--run") {
      options.run_id = WholeNumber(value, 1, INT64_MAX);
      if (!options.run_id) return fail("not a run: " + value);
    } else if (option == "--program") {
      const auto number = WholeNumber(value, 1, 90);
      if (!number) return fail("not a program number (01 to 90): " + value);
      // The operator's 01..90 is stored as 0..89: "--program 05" gives 4.
      options.program = static_cast<int>(*number - 1);
    } else if (option == "--from" || option == "--to") {
      // Seconds from the caller's conversion are stored as milliseconds: 1000 per second.
      const auto seconds = to_seconds(value);
      if (!seconds) return fail("not a time: " + value);
      (option == "--from" ? options.from_ms : options.to_ms) = *seconds * 1000;
    } else if (option == "--user") {
      if (value.empty()) return fail("--user needs a name");
      options.user = value;
    } else if (option == "--language") {
      // A name ReportLanguageNamed does not know leaves no language and fails.
      options.language = record::ReportLanguageNamed(value);
      if (!options.language) return fail("not a language (nl, gb or d): " + value);
    } else if (option == "--format") {
      if (value == "text") {
        options.format = ReportOptions::Format::Text;
      } else if (value == "csv") {
        options.format = ReportOptions::Format::Csv;
      } else if (value == "html") {
        options.format = ReportOptions::Format::Html;
      } else {
        return fail("not a format: " + value);
      }
    } else {
      return fail("unknown option " + option);
    }
  }
  // Checked after the loop, so, for example, --language before --audit is accepted.
  if (options.run_id && options.program) return fail("give --run or --program, not both");
  if (options.task == ReportOptions::Task::Audit && options.format == ReportOptions::Format::Html)
    return fail("the audit trail is listed as text or csv");
  if (options.language && options.task != ReportOptions::Task::Audit)
    return fail("--language is for the audit trail");
  if (options.user && options.task != ReportOptions::Task::Audit) return fail("--user is for the audit trail");
  // --run and --program are refused with --audit or --verify.
  if (options.task != ReportOptions::Task::Report && (options.run_id || options.program))
    return fail("--run and --program choose runs for a report");
  // On success the error text is empty.
  return {options, ""};
}

}  // namespace app
