// A second console started beside a running one: on the same files (drive
// C:), or on other files but the same serial line. Two consoles once both
// ran, each taking the other's replies ("Communicatie fout met WEEGUNIT" on
// both, the exchanges down to a few a second). The second now ends at once
// with a message naming the first's PID, and the first runs on as before.
#include <gtest/gtest.h>

#include <string>

#include "console_runs.h"
#include "console_session.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

constexpr const char* kLiveBlock = "RX 31 01 00";

TEST(SecondConsoleE2E, EndsAtOnceNamingTheFirstAndTheFirstRunsOn) {
  ConsoleSession session;
  session.Start("await end\nquit\n");
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kLiveBlock).size() >= 5; }));
  const std::string first_pid = std::to_string(session.pid());
  test_support::TempDir second_dir;
  const std::string script = second_dir.file("keys.txt");
  test_support::WriteFileBytes(script, {'w', 'a', 'i', 't', ' ', '6', '0', '0', '0', '0', '\n'});
  struct Case {
    const char* what;
    std::string root;
    const char* says;
  };
  const Case cases[] = {
      {"the same files", session.RootFile(""), "another console (PID "},
      {"other files, the same line", second_dir.file("other-root"), "in use by another program (PID "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto environment = ConsoleEnvironment(c.root, script);
    environment["ZELO_COM1"] = session.sim().link();
    const test_support::ConsoleRun second = test_support::RunConsole(environment, {}, 30000);
    EXPECT_EQ(second.exit_code, 1) << second.output;
    EXPECT_NE(second.output.find(std::string(c.says) + first_pid), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("ERROR STOP"), std::string::npos) << second.output;
  }
  // The first polls on, undisturbed.
  const std::size_t polls = session.sim().TraceLines(kLiveBlock).size();
  EXPECT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kLiveBlock).size() >= polls + 5; }));
  EXPECT_TRUE(test_support::StillRunning(session.pid()));
  session.Go("end");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

}  // namespace
}  // namespace e2e
