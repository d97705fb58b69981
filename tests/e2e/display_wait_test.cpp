// A console started before its display, as the kiosk service starts it at
// boot (ZELO_DISPLAY_WAIT=1): it waits, says why in the journal (the display
// not there, then the X server refusing it for want of a cookie), and opens
// its window once the display lets it in.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/console_runs.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing::HasSubstr;

constexpr int kTimeoutMs = 60000;
constexpr const char* kCookie = "0123456789abcdef0123456789abcdef";

// A display number no server uses here.
int FreeDisplayNumber() {
  for (int number = 300 + getpid() % 500;; ++number) {
    struct stat info {};
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0) return number;
  }
}

bool RunTool(const std::vector<std::string>& argv, const std::string& output) {
  return test_support::WaitForExit(test_support::StartProgram(argv, {}, output, output), kTimeoutMs) == 0;
}

TEST(DisplayWaitE2E, WaitsForTheDisplayAndSaysWhyUntilItLetsTheConsoleIn) {
  if (!test_support::ProgramOnPath("Xvfb") || !test_support::ProgramOnPath("xauth"))
    GTEST_SKIP() << "Xvfb and xauth are needed (scripts/install_deps.sh installs them)";
  test_support::TempDir dir;
  const std::string display = ":" + std::to_string(FreeDisplayNumber());
  const std::string home = dir.file("home");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const std::string root = dir.file("root");
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  const std::string window_open = dir.file("window-open.png");
  const std::string script = dir.file("keys.txt");
  test_support::WriteFileBytes(script, [&] {
    const std::string text = "snap " + window_open + "\nquit\n";
    return std::vector<unsigned char>(text.begin(), text.end());
  }());

  std::map<std::string, std::string> environment = ConsoleEnvironment(root, script);
  environment["ZELO_DISPLAY"] = "sdl";
  environment["ZELO_DISPLAY_WAIT"] = "1";
  environment["XDG_RUNTIME_DIR"] = dir.path();  // no Wayland server in it
  environment["DISPLAY"] = display;
  environment["WAYLAND_DISPLAY"] = "";
  environment["HOME"] = home;
  const std::string cookies = dir.file("cookies");  // none yet
  environment["XAUTHORITY"] = cookies;
  const std::string output = dir.file("console.txt");
  const pid_t console = test_support::StartConsole(environment, {"-n"}, output);
  test_support::ProcessGroupGuard console_guard(console);

  // No server yet: the console waits and says the display is not there.
  ASSERT_TRUE(test_support::WaitUntil(kTimeoutMs, [&] {
    return test_support::ReadFileText(output).find("is not there") != std::string::npos ||
           !test_support::StillRunning(console);
  })) << test_support::ReadFileText(output);
  ASSERT_TRUE(test_support::StillRunning(console)) << test_support::ReadFileText(output);
  EXPECT_THAT(test_support::ReadFileText(output),
              HasSubstr("zelo: waiting for the display (0 s so far, trying again every 16 s at most): "
                        "no window can be opened: "));
  EXPECT_THAT(test_support::ReadFileText(output), HasSubstr("the X display " + display + " is not there"));

  // A server that wants a cookie the console does not have: the X server's
  // own reason, at once, since the reason changed.
  const std::string server_cookies = dir.file("server.xauth");
  ASSERT_TRUE(RunTool({"xauth", "-f", server_cookies, "add", display, ".", kCookie}, dir.file("xauth.txt")));
  const pid_t server =
      test_support::StartProgram({"Xvfb", display, "-auth", server_cookies, "-nolisten", "tcp", "-screen", "0",
                                  "800x600x24"},
                                 {}, dir.file("xvfb.txt"), dir.file("xvfb.txt"));
  test_support::ProcessGroupGuard server_guard(server);
  ASSERT_TRUE(test_support::WaitUntil(kTimeoutMs, [&] {
    return test_support::ReadFileText(output).find("refuses the connection") != std::string::npos ||
           !test_support::StillRunning(console);
  })) << test_support::ReadFileText(output);
  EXPECT_THAT(test_support::ReadFileText(output),
              HasSubstr("the X display " + display +
                        " refuses the connection: Authorization required, but no authorization protocol specified "
                        "(no cookie for it in XAUTHORITY)"));
  EXPECT_FALSE(test_support::FileExists(window_open));

  // The cookie where Xlib looks: the window opens, the script runs.
  ASSERT_TRUE(RunTool({"xauth", "-f", cookies, "add", display, ".", kCookie}, dir.file("xauth.txt")));
  EXPECT_EQ(test_support::WaitForExit(console, kTimeoutMs), 1) << test_support::ReadFileText(output);
  EXPECT_TRUE(test_support::FileExists(window_open)) << test_support::ReadFileText(output);
  EXPECT_THAT(test_support::ReadFileText(output), HasSubstr("zelo: the display is there after "));
}

}  // namespace
}  // namespace e2e
