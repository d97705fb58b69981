// zelo-report's command line.
#include "app/report_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Midnight of a day as its day number times 86400, enough to tell the
// options apart.
std::optional<int64_t> FakeTime(std::string_view text) {
  // Stands in for the date reader with seconds. The options' milliseconds must then be these times
  // 1000: 100 gives from_ms 100000.
  if (text == "2024-03-05") return 100;
  if (text == "2024-03-06") return 200;
  return std::nullopt;
}

TEST(ReportCommandLine, TakesEveryOption) {
  const auto parsed = ParseReportOptions({"--db", "x.db", "--program", "05", "--from", "2024-03-05", "--to",
                                          "2024-03-06", "--format", "html", "--output", "r.html"},
                                         FakeTime);
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ReportOptions& o = *parsed.options;
  EXPECT_EQ(o.task, ReportOptions::Task::Report);
  EXPECT_EQ(o.database, "x.db");
  // "--program 05" is stored as 4, one less than the number given.
  EXPECT_EQ(o.program, 4);
  EXPECT_EQ(o.from_ms, 100000);
  EXPECT_EQ(o.to_ms, 200000);
  EXPECT_EQ(o.format, ReportOptions::Format::Html);
  EXPECT_EQ(o.output, "r.html");

  const auto audit = ParseReportOptions({"--audit", "--format", "csv", "--language", "d"}, FakeTime);
  ASSERT_TRUE(audit.options) << audit.error;
  EXPECT_EQ(audit.options->task, ReportOptions::Task::Audit);
  // "--language d" reads as German.
  EXPECT_EQ(audit.options->language, record::ReportLanguage::German);
  const auto verify = ParseReportOptions({"--verify"}, FakeTime);
  ASSERT_TRUE(verify.options);
  EXPECT_EQ(verify.options->task, ReportOptions::Task::Verify);
  const auto run = ParseReportOptions({"--run", "17"}, FakeTime);
  ASSERT_TRUE(run.options);
  EXPECT_EQ(run.options->run_id, 17);
}

// Each must be refused with an error text. The list covers several kinds of bad input: program
// numbers 0 and 91, run 0, and an unreadable date. It also covers an unknown format or option and
// --db without its value. Last come the pairings that are refused together, such as --run with
// --program, --audit with html, and --verify with --run.
TEST(ReportCommandLine, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> bad = {
      {"--program", "0"},      {"--program", "91"},        {"--program", "x"},     {"--run", "0"},
      {"--from", "yesterday"}, {"--format", "pdf"},        {"--frobnicate", "1"},  {"--db"},
      {"--run", "3", "--program", "2"}, {"--audit", "--format", "html"}, {"--verify", "--run", "2"},
      {"--audit", "--language", "en"}, {"--language", "gb"},
  };
  for (const auto& arguments : bad) {
    const auto parsed = ParseReportOptions(arguments, FakeTime);
    // The first argument names the case in the failure message.
    EXPECT_FALSE(parsed.options) << arguments.front();
    EXPECT_FALSE(parsed.error.empty());
  }
}

// Without --db: ZELO_ROOT's record; without ZELO_ROOT the user's own when
// there is one, else the kiosk service's, which an administrator (root,
// whose own drive C: has no record) means.
TEST(ReportCommandLine, DefaultDatabase) {
  struct Case {
    const char* root_from_environment;
    bool own_record_exists;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/c", true, "/srv/c/vxwork/production.db"},
      {"/srv/c", false, "/srv/c/vxwork/production.db"},
      {"", true, "/home/op/.local/share/zelo/vxwork/production.db"},
      {"", false, "/var/lib/zelo/vxwork/production.db"},
  };
  for (const Case& c : cases) {
    // Static so that the captureless lambda below can read it. Each case sets it before the call.
    static bool own_exists = false;
    own_exists = c.own_record_exists;
    const auto exists = [](const std::string& path) {
      return own_exists && path == "/home/op/.local/share/zelo/vxwork/production.db";
    };
    // An empty root is taken as ZELO_ROOT unset. The user's own record counts only when `exists`
    // says so for exactly that path.
    EXPECT_EQ(DefaultReportDatabase(c.root_from_environment, "/home/op/.local/share/zelo", exists), c.expected)
        << c.root_from_environment << " " << c.own_record_exists;
  }
}

}  // namespace
}  // namespace app
