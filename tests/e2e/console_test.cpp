// The console binary run headless, checked for what a person would see: the
// text it leaves behind, its exit code and the pictures of its screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "e2e/console_runs.h"
#include "e2e/console_session.h"
#include "e2e/screen_picture.h"
#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

constexpr const char* kErrorStopLine = "\n\nERROR STOP\n\n";
constexpr const char* kUsage =
    "\n-l = Logging active"
    "\n-v = Version info"
    "\n-2 = COM2"
    "\n-8 = 800 x 600"
    "\n-u = ColdFire update mogelijk"
    "\n-s = USB stick mogelijk"
    "\n-n = No communication at all ";
// Generous: a loaded two-core machine running sanitizer builds is slow,
// never wrong.
constexpr int kRunTimeoutMs = 30000;

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return "[" + text + "]";
}

class ConsoleE2ETest : public testing::Test {
 protected:
  // Each run gets a drive C of its own, also between the cases of one test.
  std::string NewRoot() { return dir_.file("root-" + std::to_string(++runs_)); }

  std::string WriteScript(const std::string& text) {
    const std::string path = dir_.file("keys-" + std::to_string(++scripts_) + ".txt");
    test_support::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
  }

  test_support::TempDir dir_;
  int runs_ = 0;
  int scripts_ = 0;
};

TEST_F(ConsoleE2ETest, CommandLineStopsPrintTheirTextAndErrorStop) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // all the console prints
  };
  const std::string not_a_switch =
      std::string(kUsage) + "\n\nZELO not a valid switch" + kErrorStopLine;
  // An unknown option says on standard error where the options are listed,
  // before the stop's own lines.
  const auto unknown = [](const std::string& option) {
    return "zelo: " + option + " is not an option of the console; zelo --help lists its options\n\n\nUNKNOWN OPTION " +
           option + kErrorStopLine;
  };
  const std::vector<Case> cases = {
      {{"-x"}, unknown("-x")},
      {{"-n", "-Xyz"}, unknown("-Xyz")},
      {{"-h"}, unknown("-h")},
      {{"help"}, not_a_switch},
      {{"-n", "ZELO"}, not_a_switch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const test_support::ConsoleRun run =
        test_support::RunConsole(ConsoleEnvironment(NewRoot()), c.arguments, kRunTimeoutMs);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST_F(ConsoleE2ETest, VersionOptionPrintsMachineNumberAndVersion) {
  const test_support::ConsoleRun run =
      test_support::RunConsole(ConsoleEnvironment(NewRoot()), {"-v", "-x"}, kRunTimeoutMs);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, testing::MatchesRegex("\n\nMNR:[0-9]{5}  05\\.07\n\nERROR STOP\n\n"));
}

TEST_F(ConsoleE2ETest, UnusableDisplayEndsThroughErrorStopWithTheLayersText) {
  struct Case {
    std::map<std::string, std::string> display;
    std::string text;  // what the shown line starts with
    bool reason_follows;  // the layer's own reason comes after it
  };
  const std::vector<Case> cases = {
      {{{"ZELO_DISPLAY", "bogus"}},
       "ZELO_DISPLAY=bogus: unknown display (use sdl or headless)",
       false},
      {{{"ZELO_DISPLAY", "sdl"}, {"SDL_VIDEODRIVER", "nonexistent"}}, "no window can be opened: SDL: ", true},
      // An X display that no server serves.
      {{{"ZELO_DISPLAY", "sdl"}, {"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":4093"}},
       "no window can be opened: SDL: ",
       true},
      // No display at all, as over SSH: SDL would draw into memory unseen.
      // (A runtime directory with no Wayland server in it, so that the
      // Wayland library tries quietly.)
      {{{"ZELO_DISPLAY", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir_.path()}},
       "no window can be opened: ",
       true},
      // Over SSH without a runtime directory either: the Wayland library is
      // not asked, so its own complaint never comes before the console's
      // line (which the output must start with).
      {{{"ZELO_DISPLAY", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}},
       "no window can be opened: no display is named",
       true},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> environment =
        ConsoleEnvironment(NewRoot(), "", dir_.file("never.png"));
    for (const auto& [name, value] : c.display) environment[name] = value;
    SCOPED_TRACE(c.text);
    const test_support::ConsoleRun run = test_support::RunConsole(environment, {"-n"}, kRunTimeoutMs);
    // An exit code above 128 would be a crash.
    EXPECT_EQ(run.exit_code, 1) << run.output;
    ASSERT_THAT(run.output, StartsWith("\n\n" + c.text));
    const std::string shown = run.output.substr(2, run.output.find('\n', 2) - 2);
    if (c.reason_follows) {
      EXPECT_GT(shown.size(), c.text.size()) << run.output;
    }
    // A window that cannot be had says how to run without one.
    if (c.text.rfind("no window", 0) == 0) {
      EXPECT_THAT(shown, HasSubstr("ZELO_DISPLAY=headless"));
    }
    EXPECT_THAT(run.output, HasSubstr("\n" + shown + kErrorStopLine));
    // No screen was ever shown, so there is no picture of it.
    EXPECT_FALSE(test_support::FileExists(dir_.file("never.png")));
  }
}

TEST_F(ConsoleE2ETest, KeyScriptThatCannotBeReadEndsWithTheLineNamed) {
  struct Case {
    std::string script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"F2\nbogus key\n", "ZELO_KEYS line 2: cannot understand \"bogus key\""},
      {"# the main screen\n\nwait soon\nquit\n", "ZELO_KEYS line 3: cannot understand \"wait soon\""},
      {"snap\n", "ZELO_KEYS line 1: cannot understand \"snap\""},
      {"Enter\nF13\n", "ZELO_KEYS line 2: cannot understand \"F13\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const test_support::ConsoleRun run = test_support::RunConsole(
        ConsoleEnvironment(NewRoot(), WriteScript(c.script)), {"-n"}, kRunTimeoutMs);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, EndsWith("\n\n" + c.error + kErrorStopLine));
  }

  const std::string missing = dir_.file("no-such-script.txt");
  const test_support::ConsoleRun run =
      test_support::RunConsole(ConsoleEnvironment(NewRoot(), missing), {"-n"}, kRunTimeoutMs);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, EndsWith("\n\nZELO_KEYS: cannot read " + missing + kErrorStopLine));
}

TEST_F(ConsoleE2ETest, AtSignEndsWithTheLinkStatisticsAndTheExitDutiesRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    bool large_screen;
  };
  const std::vector<Case> cases = {
      {{"-n"}, "type @\n", false},
      {{"-n", "-8"}, "type @\n", true},
      // Keys that leave the main screen as it is come first: an Alt+digit
      // pair and a single Alt+digit for programs that do not exist must not
      // swallow the '@' after them.
      {{"-N", "-8"}, "Alt+0\nAlt+5\nAlt+3\ntype x@y\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments) + " " + c.script);
    const std::string snapshot = dir_.file("end-" + std::to_string(runs_ + 1) + ".png");
    const test_support::ConsoleRun run = test_support::RunConsole(
        ConsoleEnvironment(NewRoot(), WriteScript(c.script), snapshot), c.arguments, kRunTimeoutMs);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.output, EndsWith(kStatisticsStop));
    // Written by the graphics shut-down, the last of the exit duties.
    ExpectMainScreen(ReadScreenPicture(snapshot), c.large_screen);
  }
}

TEST_F(ConsoleE2ETest, BreakSignalsEndTheRunningConsoleThroughTheStatisticsStop) {
  // SIGINT is Ctrl-C: the operator's break, the original's error stop.
  // SIGTERM is the service manager's stop: a clean end, exit code 0, so a
  // journal shows "ERROR STOP" only for a fault.
  struct Case {
    int signal_number;
    int exit_code;
    const char* last_words;
  };
  for (const Case& c : {Case{SIGTERM, 0, kCleanStop}, Case{SIGINT, 1, kStatisticsStop}}) {
    const int signal_number = c.signal_number;
    SCOPED_TRACE(strsignal(signal_number));
    const std::string running = dir_.file("running-" + std::to_string(signal_number) + ".png");
    const std::string snapshot = dir_.file("end-" + std::to_string(signal_number) + ".png");
    const std::string output = dir_.file("output-" + std::to_string(signal_number) + ".txt");
    // The snap step is reached once the console waits for its first key,
    // which is after the break signals are taken over.
    const std::string script = WriteScript("snap " + running + "\nwait 600000\n");
    const pid_t pid = test_support::StartConsole(ConsoleEnvironment(NewRoot(), script, snapshot),
                                                 {"-n"}, output);
    test_support::ProcessGroupGuard guard(pid);
    ASSERT_TRUE(test_support::WaitUntil(kRunTimeoutMs, [&] {
      return test_support::FileExists(running) || !test_support::StillRunning(pid);
    }));
    // The snap line wrote its picture when it was reached, not at the end.
    ASSERT_TRUE(test_support::StillRunning(pid)) << test_support::ReadFileText(output);
    ExpectMainScreen(ReadScreenPicture(running), false);

    ASSERT_EQ(kill(pid, signal_number), 0);
    EXPECT_EQ(test_support::WaitForExit(pid, kRunTimeoutMs), c.exit_code);
    EXPECT_THAT(test_support::ReadFileText(output), EndsWith(c.last_words));
    ExpectMainScreen(ReadScreenPicture(snapshot), false);
  }
}

// Headless with no key script nobody sees the console or types on it: it
// says once, on its error output, that it runs and where its screen can be
// seen (nowhere; the browser view's port; the picture written at the end),
// and runs until it is stopped.
TEST_F(ConsoleE2ETest, HeadlessWithoutAKeyScriptSaysWhereItsScreenIsSeen) {
  const int port = test_support::FreeLoopbackPort();
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string says;
  };
  const Case cases[] = {
      {"nothing shows it", {}, "nothing shows its screen: ZELO_REMOTE shows it in a browser"},
      {"the browser view",
       {{"ZELO_REMOTE", "127.0.0.1:" + std::to_string(port)}},
       "its screen is in the browser view on port " + std::to_string(port) + " (ZELO_REMOTE=127.0.0.1:" +
           std::to_string(port) + ")"},
      {"a picture at the end",
       {{"ZELO_SNAPSHOT", dir_.file("end.png")}},
       "a picture of it goes to " + dir_.file("end.png") + " when the console ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> environment = ConsoleEnvironment(NewRoot());
    for (const auto& [name, value] : c.environment) environment[name] = value;
    const std::string output = dir_.file(std::string("headless-") + c.name + ".txt");
    const pid_t pid = test_support::StartConsole(environment, {"-n"}, output);
    test_support::ProcessGroupGuard guard(pid);
    ASSERT_TRUE(test_support::WaitUntil(kRunTimeoutMs, [&] {
      return test_support::ReadFileText(output).find("Ctrl-C or SIGTERM ends it.\n") != std::string::npos ||
             !test_support::StillRunning(pid);
    }));
    const std::string said = test_support::ReadFileText(output);
    ASSERT_TRUE(test_support::StillRunning(pid)) << said;
    EXPECT_THAT(said, StartsWith("zelo: running headless, without a window or a key script; "));
    EXPECT_THAT(said, HasSubstr(c.says));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(test_support::WaitForExit(pid, kRunTimeoutMs), 0);
    // Said once.
    const std::string all = test_support::ReadFileText(output);
    EXPECT_EQ(all.find("running headless"), all.rfind("running headless")) << all;
  }
}

TEST_F(ConsoleE2ETest, SnapLinesWriteTheScreenWhenReachedRelativeToTheStartDirectory) {
  // The console works in <drive C>/vxwork; paths the user gave it still mean
  // what they meant where it was started.
  const std::string start = dir_.file("start");
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((start + "/shots").c_str(), 0755), 0);
  // F3 opens the Info window over the main screen.
  const std::string script = WriteScript("snap shots/first.png\nF3\nsnap shots/second.png\nquit\n");
  const std::string output = dir_.file("output.txt");
  const pid_t pid = test_support::StartProgram(
      {ZELO_BINARY, "-n"}, ConsoleEnvironment(NewRoot(), script, "shots/end.png"), output, output,
      start);
  test_support::ProcessGroupGuard guard(pid);
  EXPECT_EQ(test_support::WaitForExit(pid, kRunTimeoutMs), 1);
  EXPECT_THAT(test_support::ReadFileText(output), EndsWith(kStatisticsStop));

  const ScreenPicture first = ReadScreenPicture(start + "/shots/first.png");
  const ScreenPicture second = ReadScreenPicture(start + "/shots/second.png");
  const ScreenPicture end = ReadScreenPicture(start + "/shots/end.png");
  ExpectMainScreen(first, false);
  ASSERT_TRUE(second.ok) << second.error;
  ASSERT_TRUE(end.ok) << end.error;
  EXPECT_NE(second.rgb, first.rgb) << "the second picture was not taken after F3";
  EXPECT_EQ(end.rgb, second.rgb) << "the screen changed after the last key";
}

// A drive C: named by a relative ZELO_ROOT is found from where the console
// was started, before and after it enters its vxwork directory.
TEST_F(ConsoleE2ETest, ARelativeZeloRootIsTakenFromTheStartDirectory) {
  const std::string start = dir_.file("start-relative");
  ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
  const std::string script = WriteScript("quit\n");
  const std::string output = dir_.file("output-relative.txt");
  const pid_t pid = test_support::StartProgram({ZELO_BINARY, "-n"}, ConsoleEnvironment("drive-c", script), output,
                                               output, start);
  test_support::ProcessGroupGuard guard(pid);
  EXPECT_EQ(test_support::WaitForExit(pid, kRunTimeoutMs), 1);
  EXPECT_THAT(test_support::ReadFileText(output), EndsWith(kStatisticsStop));
  EXPECT_TRUE(test_support::FileExists(start + "/drive-c/vxwork/prametrs.vxw"));
  EXPECT_TRUE(test_support::FileExists(start + "/drive-c/vxwork/production.db"));
  EXPECT_FALSE(test_support::FileExists(start + "/drive-c/vxwork/drive-c/vxwork/production.db"));
}

// '@' on a form with values typed and not yet saved asks first, on "Nee";
// "Nee" (Esc) keeps the form, "Ja" ends the console. On the same form with nothing
// typed, '@' ends it at once. (The program form, in every language, is in
// the program edit tests.)
TEST(ConsoleAtSignE2E, EveryFormWithUnsavedEditsAsksBeforeAtEndsTheConsole) {
  struct Form {
    const char* name;
    std::string keys;  // from the main screen to the form
  };
  const Form forms[] = {
      {"counts", "F4\nwait 500\n"},
      {"basic settings", std::string(kToBackupTab) + "Shift+Tab\nwait 1500\n"},
      {"configuration pages", "F3\nwait 500\nF5\ntype trelok\nEnter\nwait 500\n"},
      {"Productie", std::string(kToBackupTab) + "Tab\nwait 2500\n"},
  };
  const std::string question = "Niet opgeslagen wijzigingen";
  for (const Form& form : forms) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(std::string(form.name) + (typed ? ", typed into" : ", nothing typed"));
      ConsoleSession session;
      // Whatever the first field held, typing 1 and then 2 over its first
      // character changes it.
      const std::string typing = typed ? "type 1\nLeft\ntype 2\n" : "";
      session.Start("await go\n" + form.keys + "dump form\n" + typing +
                    "type @\ndump asked\nEsc\nwait 300\ndump kept\ntype @\nLeft\nEnter\ndump never\nquit\n");
      ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00 00 00 00 32", 15000));
      session.Go("go");
      const ScreenDump shown = session.WaitForDump("form");
      if (typed) {
        EXPECT_TRUE(session.WaitForDump("asked").Shows(question));
        const ScreenDump kept = session.WaitForDump("kept");
        EXPECT_FALSE(kept.Shows(question));
        EXPECT_EQ(kept.objects.size(), shown.objects.size()) << "not the form";
      }
      const test_support::ConsoleRun run = session.Finish();
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_THAT(run.output, HasSubstr(kStatisticsStop));
      EXPECT_FALSE(test_support::FileExists(session.SessionFile("never")));
      if (!typed) {
        EXPECT_FALSE(test_support::FileExists(session.SessionFile("asked")));
      }
    }
  }
}

// Every way a person at the console ends it asks as '@' does where typed
// work would be lost: the key script's "quit" (as the window's Ctrl-C,
// Ctrl-Break and close do) and Ctrl-C in the terminal (SIGINT). The service
// manager's SIGTERM ends it at once and cleanly, the exit duties still run.
TEST(ConsoleAtSignE2E, EveryWayAPersonEndsTheConsoleAsksAsAtDoes) {
  struct Case {
    const char* name;
    int signal_number;  // 0: the script's "quit"
    bool asks;
  };
  const Case cases[] = {{"quit", 0, true}, {"SIGINT", SIGINT, true}, {"SIGTERM", SIGTERM, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    // A signal's question is waited for on the screen: the script goes on
    // once it shows (a SIGTERM ends the console while it waits).
    const std::string end = c.signal_number == 0 ? "quit\n" : "until Niet opgeslagen wijzigingen\n";
    session.Start("F6\nEnter\ntype Kip\ndump typed\n" + end + "dump asked\nEnter\ndump kept\n" + end +
                  "Left\nEnter\ndump never\nquit\n");
    session.WaitForDump("typed");
    if (c.signal_number != 0) session.Signal(c.signal_number);
    if (c.asks) {
      EXPECT_TRUE(session.WaitForDump("asked").Shows("Niet opgeslagen wijzigingen"));
      EXPECT_EQ(session.WaitForDump("kept").Find(130).text, "Kip") << "\"Nee\" keeps the typed work";
      if (c.signal_number != 0) session.Signal(c.signal_number);
    }
    const test_support::ConsoleRun run = session.Finish();
    // The service manager's stop is a clean end; a person's ends as '@'.
    const bool clean = c.signal_number == SIGTERM;
    EXPECT_EQ(run.exit_code, clean ? 0 : 1);
    EXPECT_THAT(run.output, HasSubstr(clean ? kCleanStop : kStatisticsStop));
    EXPECT_FALSE(test_support::FileExists(session.SessionFile("never")));
    EXPECT_EQ(test_support::FileExists(session.SessionFile("asked")), c.asks);
  }
}

}  // namespace
}  // namespace e2e
