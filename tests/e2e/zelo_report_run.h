// zelo-report run against a console session's database.
#pragma once

#include <string>
#include <vector>

#include "console_session.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {

// The outcome of one zelo-report run: its exit code and what it wrote to standard output and
// standard error, each read back from its own file in the session directory.
struct ReportRun {
  int exit_code = -1;
  std::string output;
  std::string errors;
};

inline ReportRun RunZeloReport(const ConsoleSession& session, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {ZELO_REPORT_BINARY};
  argv.insert(argv.end(), options.begin(), options.end());
  const std::string out = session.SessionFile("zelo-report.out");
  const std::string err = session.SessionFile("zelo-report.err");
  // ZELO_ROOT points the report at the session's root, where the console keeps its files; both
  // files are read only after the wait of up to 30 s.
  const pid_t pid = test_support::StartProgram(argv, {{"ZELO_ROOT", session.RootFile("")}}, out, err);
  ReportRun run;
  run.exit_code = test_support::WaitForExit(pid, 30000);
  run.output = test_support::ReadFileText(out);
  run.errors = test_support::ReadFileText(err);
  return run;
}

}  // namespace e2e
