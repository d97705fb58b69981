// The SDL window for real: the console on an X server of the test's own
// (Xvfb), keys typed and mouse clicks made into its window with xdotool, and
// what the console did with them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/console_runs.h"
#include "e2e/screen_picture.h"
#include "e2e/x_server.h"
#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing::HasSubstr;

constexpr int kTimeoutMs = kXTimeoutMs;
// One try to give the window the focus.
constexpr int kFocusTryMs = 3000;
class SdlWindowTest : public testing::Test {
 protected:
  // One X server for the whole suite; each test runs its own console on it.
  static void SetUpTestSuite() {
    if (!ToolsPresent()) return;
    directory_ = std::make_unique<test_support::TempDir>();
    server_ = std::make_unique<XServer>(directory_->path(), 1280, 1024);
  }
  static void TearDownTestSuite() {
    server_.reset();
    directory_.reset();
  }
  static bool ToolsPresent() { return XServer::ToolsPresent(); }

  void SetUp() override {
    if (!ToolsPresent())
      GTEST_SKIP() << "Xvfb or xdotool not found on PATH (scripts/install_deps.sh installs them)";
    ASSERT_TRUE(server_->error().empty()) << server_->error();
  }

  std::string WaitForWindow(pid_t console) { return server_->WaitForWindow(console); }

  // Without a window manager the keyboard goes where the focus is put.
  // SDL may make its window anew once while it sets up the renderer, so
  // the window is looked for again on each try, and each try is short: a
  // focus asked for a window that is gone never comes.
  bool FocusWindow(pid_t console) {
    return test_support::WaitUntil(kTimeoutMs, [&] {
      const std::string window = WaitForWindow(console);
      return !window.empty() &&
             server_->RunClient({"xdotool", "windowfocus", "--sync", window}, kFocusTryMs).exit_code == 0;
    });
  }

  static std::vector<std::string> Xdotool(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }

  // Types the key until the console has ended, and returns its exit code. A
  // key that reaches the window before it has the focus goes nowhere, so
  // one key press is not enough to rely on.
  int EndConsoleWith(pid_t console, const std::vector<std::string>& key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && test_support::StillRunning(console)) {
      // Once the window is gone the key goes nowhere; its result says nothing.
      server_->RunClient(Xdotool(key));
      test_support::WaitUntil(2000, [console] { return !test_support::StillRunning(console); });
    }
    return test_support::WaitForExit(console, 1000);
  }

  // The console's screen as its read-only browser view shows it now.
  ScreenPicture ScreenNow(int view_port, const std::string& path) { return ScreenFromView(view_port, path); }

  // Types the key until the screen no longer shows `before`. A key that
  // arrives while the window is still taking the focus goes nowhere; the
  // key used here must change nothing once its screen is open (F3 on the
  // Info window does nothing).
  bool TypeUntilTheScreenChanges(int view_port, const ScreenPicture& before, const std::vector<std::string>& key) {
    const std::string path = dir_.file("now.png");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (server_->RunClient(Xdotool(key)).exit_code != 0) return false;
      if (test_support::WaitUntil(2000, [&] {
            const ScreenPicture now = ScreenNow(view_port, path);
            return now.ok && now.rgb != before.rgb;
          }))
        return true;
    }
    return false;
  }

  test_support::TempDir dir_;
  static std::unique_ptr<test_support::TempDir> directory_;
  static std::unique_ptr<XServer> server_;
};

std::unique_ptr<test_support::TempDir> SdlWindowTest::directory_;
std::unique_ptr<XServer> SdlWindowTest::server_;

TEST_F(SdlWindowTest, KeysTypedIntoTheWindowReachTheConsole) {
  enum class Shows { MainScreen, AnotherScreen };
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // xdotool commands typed once, in order, before the key that ends the
    // console; for another screen, the key that opens it, typed until the
    // screen shows it.
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> ending_key;
    Shows shows;
  };
  const std::vector<Case> cases = {
      {"'@' alone", {"-n"}, {}, {"type", "@"}, Shows::MainScreen},
      {"'@' after Alt+digits",
       {"-n"},
       {{"keydown", "alt", "key", "0", "key", "5", "keyup", "alt"},  // a pair with Alt held
        {"key", "alt+3"}},                                           // a single one
       {"type", "@"},
       Shows::MainScreen},
      // F3 opens the Info window over the main screen.
      {"'@' after F3", {"-n"}, {{"key", "F3"}}, {"type", "@"}, Shows::AnotherScreen},
      {"Ctrl+C at 800 x 600", {"-n", "-8"}, {}, {"key", "ctrl+c"}, Shows::MainScreen},
  };
  ScreenPicture idle_main_screen;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    const std::string snapshot = dir_.file("end-" + std::to_string(run) + ".png");
    const std::string output = dir_.file("output-" + std::to_string(run) + ".txt");
    // The read-only browser view shows the test what the window shows.
    const int view_port = test_support::FreeLoopbackPort();
    const auto environment = WindowEnvironment(
        ConsoleEnvironment(dir_.file("root-" + std::to_string(run)), "", snapshot), server_->display(), view_port);
    const pid_t console = test_support::StartConsole(environment, c.arguments, output);
    test_support::ProcessGroupGuard guard(console);

    ASSERT_TRUE(FocusWindow(console)) << "the console's window never took the focus; the console printed:\n"
                                      << test_support::ReadFileText(output);
    // As a person would, give the window a moment after it got the focus: a
    // key sent in the same instant may reach the window before SDL has seen
    // the focus change (seen under the sanitizers' slower start-up).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (c.shows == Shows::AnotherScreen) {
      ASSERT_TRUE(idle_main_screen.ok) << "the idle main screen comes first in the table";
      const std::string path = dir_.file("before-" + std::to_string(run) + ".png");
      ASSERT_TRUE(test_support::WaitUntil(kTimeoutMs, [&] {
        return ScreenNow(view_port, path).rgb == idle_main_screen.rgb;
      })) << "the console never showed the idle main screen";
      for (const std::vector<std::string>& keys : c.keys)
        ASSERT_TRUE(TypeUntilTheScreenChanges(view_port, idle_main_screen, keys))
            << "the screen never changed after " << keys.back();
    } else {
      for (const std::vector<std::string>& keys : c.keys)
        ASSERT_EQ(server_->RunClient(Xdotool(keys)).exit_code, 0) << keys.front();
    }
    ASSERT_TRUE(test_support::StillRunning(console)) << test_support::ReadFileText(output);

    EXPECT_EQ(EndConsoleWith(console, c.ending_key), 1);
    // Sanitizer builds may add a leak report from the system's GL driver
    // after it; what the operator sees comes first.
    EXPECT_THAT(test_support::ReadFileText(output), HasSubstr(kStatisticsStop));
    const ScreenPicture picture = ReadScreenPicture(snapshot);
    if (c.shows == Shows::MainScreen) {
      ExpectMainScreen(picture, c.arguments.back() == "-8");
      if (!idle_main_screen.ok && c.keys.empty()) idle_main_screen = picture;
    } else {
      ASSERT_TRUE(picture.ok) << picture.error;
      EXPECT_NE(picture.rgb, idle_main_screen.rgb) << "the key changed nothing on the screen";
    }
  }
}


// Mouse clicks in a window of another size than the screen: the screen is
// drawn at a whole factor in the middle with black bars around it, and a
// click lands on the screen pixel under it. A click one pixel left of the
// F3 button does nothing; one pixel inside its edge opens the Info window.
TEST_F(SdlWindowTest, ClicksLandOnTheScreenPixelUnderThemAtAnyWindowSize) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int window_w, window_h;
    int factor, left, top;  // where the screen lies in the window
    int f3_left, f3_top;    // the F3 button's top left corner on the screen
  };
  const Case cases[] = {
      {"640 x 480 in 1024 x 768", {"-n"}, 1024, 768, 1, 192, 144, 328, 352},
      {"640 x 480 in 1280 x 1000, twice the size", {"-n"}, 1280, 1000, 2, 0, 20, 328, 352},
      {"800 x 600 in 1280 x 800", {"-n", "-8"}, 1280, 800, 1, 240, 100, 410, 440},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    const std::string output = dir_.file("click-output-" + std::to_string(run) + ".txt");
    const int view_port = test_support::FreeLoopbackPort();
    const auto environment = WindowEnvironment(
        ConsoleEnvironment(dir_.file("click-root-" + std::to_string(run)), "",
                           dir_.file("click-end-" + std::to_string(run) + ".png")),
        server_->display(), view_port);
    const pid_t console = test_support::StartConsole(environment, c.arguments, output);
    test_support::ProcessGroupGuard guard(console);

    std::string window;
    ASSERT_TRUE(test_support::WaitUntil(kTimeoutMs, [&] {
      window = WaitForWindow(console);
      return !window.empty() &&
             server_->RunClient(Xdotool({"windowsize", "--sync", window, std::to_string(c.window_w),
                                         std::to_string(c.window_h)}),
                                kFocusTryMs)
                     .exit_code == 0 &&
             server_->RunClient({"xdotool", "windowfocus", "--sync", window}, kFocusTryMs).exit_code == 0;
    })) << "the console's window was never sized and focused; the console printed:\n"
        << test_support::ReadFileText(output);

    // The idle main screen: the same picture twice in a row.
    const std::string path = dir_.file("click-now.png");
    ScreenPicture idle;
    ASSERT_TRUE(test_support::WaitUntil(kTimeoutMs, [&] {
      const ScreenPicture first = ScreenNow(view_port, path);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      idle = ScreenNow(view_port, path);
      return first.ok && idle.ok && first.rgb == idle.rgb;
    })) << "the screen never came to rest";
    ExpectMainScreen(idle, c.arguments.back() == "-8");

    // A screen pixel's window point: the middle of the window pixels that
    // show it.
    const auto click_at = [&](int x, int y) -> std::vector<std::string> {
      return {"mousemove", "--window", window, std::to_string(c.left + c.factor * x + c.factor / 2),
              std::to_string(c.top + c.factor * y + c.factor / 2), "click", "1"};
    };
    const int middle_y = c.f3_top + 12;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(server_->RunClient(Xdotool(click_at(c.f3_left - 1, middle_y))).exit_code, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(ScreenNow(view_port, path).rgb, idle.rgb) << "a click beside the button changed the screen";
    // Pressed on the button and dragged off it before the release: nothing,
    // and the button is drawn up again.
    const auto window_point = [&](int x, int y) -> std::vector<std::string> {
      return {std::to_string(c.left + c.factor * x + c.factor / 2),
              std::to_string(c.top + c.factor * y + c.factor / 2)};
    };
    std::vector<std::string> drag = {"mousemove", "--window", window};
    for (const std::string& coordinate : window_point(c.f3_left + 20, middle_y)) drag.push_back(coordinate);
    drag.insert(drag.end(), {"mousedown", "1", "mousemove", "--window", window});
    for (const std::string& coordinate : window_point(c.f3_left + 20, c.f3_top + 60)) drag.push_back(coordinate);
    drag.insert(drag.end(), {"mouseup", "1"});
    ASSERT_EQ(server_->RunClient(Xdotool(drag)).exit_code, 0);
    EXPECT_TRUE(test_support::WaitUntil(5000, [&] { return ScreenNow(view_port, path).rgb == idle.rgb; }))
        << "a drag off the button left the screen changed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ScreenNow(view_port, path).rgb, idle.rgb) << "a drag off the button opened something";
    EXPECT_TRUE(TypeUntilTheScreenChanges(view_port, idle, click_at(c.f3_left + 1, middle_y)))
        << "a click just inside the F3 button opened nothing";
    ASSERT_TRUE(test_support::StillRunning(console)) << test_support::ReadFileText(output);
    EXPECT_EQ(EndConsoleWith(console, {"type", "@"}), 1);
    EXPECT_THAT(test_support::ReadFileText(output), HasSubstr(kStatisticsStop));
  }
}

// Keys typed while a command waits for the unit are the operator's next
// keys, in order: F2 switches to hand operation and waits until the switch
// has gone out; F7 (emptying), typed 50 ms after it, or a second later while
// the unit is silent for two seconds, goes out after it.
TEST_F(SdlWindowTest, AKeyTypedWhileACommandWaitsIsNotLost) {
  struct Case {
    const char* what;
    int silence_ms;  // the unit answers nothing for this long after F2
    int gap_ms;      // between F2 and F7
  };
  const Case cases[] = {{"50 ms after", 0, 50}, {"a second later, the unit silent", 2000, 1000}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    const std::string name = "type-ahead-" + std::to_string(run);
    test_support::TempDir sim_dir;
    test_support::Simulator sim(sim_dir.path(), {"--production", "off", "--baud-pace"});
    const std::string output = dir_.file(name + ".txt");
    const int view_port = test_support::FreeLoopbackPort();
    auto environment = WindowEnvironment(ConsoleEnvironment(dir_.file(name)), server_->display(), view_port);
    environment["ZELO_COM1"] = sim.link();
    const pid_t console = test_support::StartConsole(environment, {}, output);
    test_support::ProcessGroupGuard guard(console);
    ASSERT_TRUE(FocusWindow(console)) << test_support::ReadFileText(output);
    ASSERT_TRUE(sim.WaitForTrace("RX 31 01 00", 20000)) << sim.Trace();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    if (c.silence_ms > 0) sim.Control("silent on");
    ASSERT_EQ(server_->RunClient(Xdotool({"key", "F2"})).exit_code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.gap_ms));
    ASSERT_EQ(server_->RunClient(Xdotool({"key", "F7"})).exit_code, 0);
    if (c.silence_ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.silence_ms - c.gap_ms));
      sim.Control("silent off");
    }
    // Hand on (13 09 0B), then the emptying action (07 02).
    ASSERT_TRUE(sim.WaitForTrace("RX 31 07 02", 20000)) << "F7 was lost:\n" << sim.Trace();
    const std::string trace = sim.Trace();
    EXPECT_LT(trace.find("RX 31 0D 09 0B"), trace.find("RX 31 07 02")) << trace;
    EXPECT_EQ(EndConsoleWith(console, {"type", "@"}), 1);
  }
}

}  // namespace
}  // namespace e2e
