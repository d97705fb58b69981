// Every program of the console answers --help with its usage and --version
// with its name and version, exit code 0, without a ZELO_ROOT, a display or
// a unit: what a newcomer types first at a shell.
#include <gtest/gtest.h>

#include <string>

#include "support/processes.h"
#include "support/test_support.h"

namespace {

TEST(ProgramHelpE2E, EveryProgramAnswersHelpAndVersion) {
  struct Program {
    const char* name;
    const char* binary;
  };
  const Program programs[] = {
      {"zelo", ZELO_BINARY},          {"weighunit-sim", ZELO_SIM_BINARY}, {"zelo-log", ZELO_LOG_BINARY},
      {"zelo-session", ZELO_SESSION_BINARY}, {"zelo-report", ZELO_REPORT_BINARY}, {"zelo-msgc", ZELO_MSGC_BINARY},
  };
  test_support::TempDir dir;
  for (const Program& program : programs) {
    for (const std::string option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program.name) + " " + option);
      const std::string out = dir.file("out.txt");
      const std::string err = dir.file("err.txt");
      // A ZELO_ROOT that does not exist: the answer needs none.
      const pid_t pid = test_support::StartProgram({program.binary, option}, {{"ZELO_ROOT", dir.file("none")}}, out, err);
      EXPECT_EQ(test_support::WaitForExit(pid, 30000), 0) << test_support::ReadFileText(err);
      const std::string printed = test_support::ReadFileText(out);
      const std::string expected = option == "--help" ? std::string("usage: ") + program.name + " "
                                                      : std::string(program.name) + " ";
      EXPECT_EQ(printed.rfind(expected, 0), 0u) << printed;
      EXPECT_EQ(test_support::ReadFileText(err), "") << "nothing on the error output";
    }
  }
}

}  // namespace
