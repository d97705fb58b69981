// The console in full screen on touch panels of three sizes (an X server of
// the panel's size), worked by mouse clicks alone as a finger works it: a
// program started, the counts typed on the keypad, hand/automatic, a
// program's name typed on the on-screen keyboard and saved, the options
// menu's tabs, the calibration cycle behind the access code, and the
// configuration pages opened with the service password typed on the
// keyboard and a value typed on the keypad saved. On the way the keypad is
// opened and closed over the counts pop-up and a configuration page (the
// screen comes back to the pixel), a "Backup" entry is answered "Nee"
// (nothing copied, the console goes on), and every screen's help is opened
// and closed by clicks. Every click is aimed at a screen pixel through the
// screen's place on the panel, so a click that the console maps to another
// pixel misses its button and the run fails.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/console_runs.h"
#include "e2e/bucket_screen_steps.h"
#include "e2e/console_session.h"
#include "e2e/frame_lines.h"
#include "e2e/screen_picture.h"
#include "e2e/touch_keys.h"
#include "e2e/x_server.h"
#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

// A touch panel and where the screen lies on it: as large as fits, the
// aspect kept, black bars beside it.
struct Panel {
  const char* what;
  int width, height;
  bool large_screen;  // 800 x 600 (-8) instead of 640 x 480
  int left, top, shown_w, shown_h;
};

// A point of the 640 x 480 design; on the 800 x 600 screen everything lies
// a quarter further out.
using Point = TapPoint;

constexpr Point kProgram5{365, 183};
constexpr Point kYes{270, 310};
constexpr Point kF2HandAuto{250, 364};
// The F3 button's left edge, and the pixel left of it, on a line through
// its middle.
constexpr Point kF3Info{328, 364};
constexpr Point kBesideF3{327, 364};
constexpr Point kF6Options{250, 408};
constexpr Point kEditProgram5{445, 183};  // "Wijzig", program button 05
constexpr Point kNameField{288, 63};
const LetterKeys& kNameKeys = kProgramNameKeys;
constexpr Point kF4Save{527, 408};
constexpr Point kTabTaal{318, 30};
constexpr Point kTabTesten{142, 30};
constexpr Point kTestenF2Ok{250, 350};  // leaves the options menu
constexpr Point kInfoF5Setup{375, 354};
constexpr Point kInfoF2Ok{265, 354};
constexpr Point kPasswordField{327, 246};
constexpr Point kBuildYearField{352, 152};  // "Config (1)", "Bouwjaar"
constexpr Point kConfigF2Ok{228, 369};
// The counts pop-up: "Aantal A" and the keypad above it, which stays there
// for "Aantal B" after its Enter.
constexpr Point kF4Counts{527, 364};
constexpr Point kCountAField{353, 197};
const NumberKeys& kCountAKeys = kCountsKeys;
const NumberKeys& kCountBKeys = kCountsKeys;  // it stays where it opened
constexpr Point kCountsF2Ok{320, 300};
// "IJken": bucket 3, "F8 IJken", the notice of the code (a tap anywhere),
// the code's field and its keypad; the boxes' buttons.
constexpr Point kTabIJken{230, 30};
constexpr Point kBucket3{100, 143};
constexpr Point kCalibrateF8{527, 408};
constexpr Point kAnywhere{320, 240};
constexpr Point kCodeField{349, 237};
const NumberKeys& kCodeKeys = kAccessCodeKeys;
constexpr Point kYesOf2Lines{270, 298};
constexpr Point kOkOf1Line{320, 286};
constexpr Point kOkOf2Lines{320, 298};
constexpr int kMachineNumber = 4711;
// The "F1 Help" buttons of the screens the tour passes, and "Backup".
constexpr Point kMainF1Help{113, 364};
constexpr Point kCountsF1Help{200, 300};
constexpr Point kTabF1Help{113, 408};  // Wijzig, Taal, Backup
constexpr Point kTestenF1Help{113, 350};
constexpr Point kIJkenF1Help{113, 379};
constexpr Point kPromptF1Help{200, 300};  // the access code's prompt
constexpr Point kInfoF1Help{195, 354};
constexpr Point kPasswordF1Help{200, 315};
constexpr Point kConfigF1Help{244, 398};
constexpr Point kTabBackup{494, 30};
constexpr Point kBackupPrograms{290, 100};
constexpr Point kNoOf3Lines{370, 310};
// Where mach.cfg keeps the build year (a little-endian word).
constexpr std::size_t kBuildYearOffset = 17;

class SdlPanelTest : public testing::TestWithParam<Panel> {
 protected:
  void SetUp() override {
    if (!XServer::ToolsPresent())
      GTEST_SKIP() << "Xvfb or xdotool not found on PATH (scripts/install_deps.sh installs them)";
  }

  // The screen as the browser view shows it now (a copy every 100 ms).
  ScreenPicture ScreenNow() { return ScreenFromView(view_port_, session_->SessionFile("now.png")); }

  // What the view says of the console now; an empty object while it does
  // not answer yet.
  nlohmann::json StatusNow() {
    httplib::Client client("127.0.0.1", view_port_);
    const auto result = client.Get("/status.json");
    if (!result || result->status != 200) return nlohmann::json::object();
    nlohmann::json status = nlohmann::json::parse(result->body, nullptr, false);
    return status.is_object() ? status : nlohmann::json::object();
  }
  std::string Mode() {
    const nlohmann::json status = StatusNow();
    return status.contains("mode") && status["mode"].is_string() ? status["mode"].get<std::string>() : "";
  }
  int ProgramNumber() {
    const nlohmann::json status = StatusNow();
    if (!status.contains("program") || !status["program"].is_object()) return 0;
    const nlohmann::json& number = status["program"]["number"];
    return number.is_number_integer() ? number.get<int>() : 0;
  }

  // The same picture twice, 400 ms apart: the console waits for a key. A
  // click that comes while a screen is still busy may be dropped as
  // type-ahead, as a key would be.
  bool WaitForRest() {
    ScreenPicture last = ScreenNow();
    return test_support::WaitUntil(kXTimeoutMs, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      const ScreenPicture now = ScreenNow();
      const bool resting = now.ok && last.ok && now.rgb == last.rgb;
      last = now;
      return resting;
    });
  }

  // The panel pixel that shows the middle of the screen pixel.
  std::vector<std::string> ClickAt(Point design) const {
    const Panel& panel = GetParam();
    const int screen_w = panel.large_screen ? 800 : 640;
    const int screen_h = panel.large_screen ? 600 : 480;
    const int x = panel.large_screen ? design.x * 5 / 4 : design.x;
    const int y = panel.large_screen ? design.y * 5 / 4 : design.y;
    const int panel_x = panel.left + (2 * x + 1) * panel.shown_w / (2 * screen_w);
    const int panel_y = panel.top + (2 * y + 1) * panel.shown_h / (2 * screen_h);
    return {"xdotool", "mousemove", std::to_string(panel_x), std::to_string(panel_y), "click", "1"};
  }

  // A click on the point, then the screen changed by it and at rest again.
  void Tap(Point point, const std::string& what) {
    SCOPED_TRACE(what);
    const ScreenPicture before = ScreenNow();
    ASSERT_TRUE(before.ok) << before.error;
    ASSERT_EQ(server_->RunClient(ClickAt(point)).exit_code, 0);
    ASSERT_TRUE(test_support::WaitUntil(10000, [&] {
      const ScreenPicture now = ScreenNow();
      return now.ok && now.rgb != before.rgb;
    })) << "the click at " << point.x << ", " << point.y << " changed nothing; the console printed:\n"
        << test_support::ReadFileText(session_->SessionFile("console-output.txt"));
    ASSERT_TRUE(WaitForRest());
  }

  // The screen's "F1 Help" by a click (the help shows), and a click
  // anywhere closing it (the screen comes back; to the pixel, as the help
  // tests show, where no live value moves meanwhile).
  void HelpAndBack(Point f1_help, const std::string& what) {
    SCOPED_TRACE(what);
    Tap(f1_help, "help opened");
    if (HasFatalFailure()) return;
    Tap(kAnywhere, "help closed");
  }

  // A click on a field opens its keypad, a click on the keypad's Esc closes
  // it: the screen is back as it was, to the pixel.
  void KeypadOpenedAndClosed(Point field, const NumberKeys& keys, const std::string& what) {
    SCOPED_TRACE(what);
    const ScreenPicture before = ScreenNow();
    Tap(field, "keypad opened");
    if (HasFatalFailure()) return;
    Tap(keys.At(2, 3), "keypad closed");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ScreenNow().rgb == before.rgb) << "the keypad did not put the screen back";
  }

  void TapAll(const std::vector<Point>& points, const std::string& what) {
    for (const Point& point : points) {
      Tap(point, what);
      if (HasFatalFailure()) return;
    }
  }

  std::unique_ptr<test_support::TempDir> directory_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<ConsoleSession> session_;
  int view_port_ = 0;
};

TEST_P(SdlPanelTest, EveryScreenIsWorkedByClicksAlone) {
  const Panel& panel = GetParam();
  directory_ = std::make_unique<test_support::TempDir>();
  server_ = std::make_unique<XServer>(directory_->path(), panel.width, panel.height);
  ASSERT_TRUE(server_->error().empty()) << server_->error();
  // The unit takes the calibration cycle's steps at once.
  session_ = std::make_unique<ConsoleSession>(
      std::vector<std::string>{"--production", "off", "--baud-pace", "--calibration-wait-ms", "0"});
  ConsoleSession& session = *session_;
  session.WriteProgram(4, 2500, "Kaas 500g");
  MachineSettings machine_settings;
  machine_settings.machine_number = kMachineNumber;
  session.WriteMachineConfig(machine_settings);
  const std::vector<unsigned char> machine_before = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  view_port_ = test_support::FreeLoopbackPort();
  session.Start("", panel.large_screen ? std::vector<std::string>{"-8"} : std::vector<std::string>{},
                WindowEnvironment({{"ZELO_KEYS", ""}, {"ZELO_FULLSCREEN", "1"}}, server_->display(), view_port_));
  test_support::ProcessGroupGuard guard(session.pid());

  // The window covers the panel.
  const std::string panel_size = std::to_string(panel.width) + "x" + std::to_string(panel.height);
  std::string geometry;
  ASSERT_TRUE(test_support::WaitUntil(kXTimeoutMs, [&] {
    const std::string window = server_->WaitForWindow(session.pid());
    if (window.empty()) return false;
    geometry = server_->RunClient({"xdotool", "getwindowgeometry", window}).output;
    return geometry.find("Geometry: " + panel_size) != std::string::npos;
  })) << geometry << "\n"
      << test_support::ReadFileText(session.SessionFile("console-output.txt"));
  ASSERT_TRUE(test_support::WaitUntil(kXTimeoutMs, [&] { const nlohmann::json status = StatusNow();
    return status.contains("link") && status["link"] == "up";
  }));
  ASSERT_TRUE(WaitForRest());

  // A click one pixel beside a button does nothing.
  {
    const ScreenPicture before = ScreenNow();
    ASSERT_EQ(server_->RunClient(ClickAt(kBesideF3)).exit_code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(ScreenNow().rgb, before.rgb) << "a click beside F3 changed the screen";
  }

  // A program by its button and the question's "Ja".
  TapAll({kProgram5, kYes}, "program 05 started");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(test_support::WaitUntil(kXTimeoutMs, [&] { return ProgramNumber() == 5; }))
      << StatusNow().dump();

  // The counts on the keypad that a finger on "Aantal A" opens; its Enter
  // takes it on to "Aantal B"; "F2 Ok" sends them.
  HelpAndBack(kMainF1Help, "the main screen's help");
  TapAll({kF4Counts, kCountAField}, "the counts pop-up");
  Tap(kCountAKeys.At(2, 3), "the keypad closed");
  HelpAndBack(kCountsF1Help, "the counts' help");
  KeypadOpenedAndClosed(kCountAField, kCountAKeys, "the counts' keypad");
  Tap(kCountAField, "the keypad again");
  TapAll(kCountAKeys.Points("123"), "count A typed");
  TapAll({kCountAKeys.At(3, 3)}, "on to count B");
  TapAll(kCountBKeys.Points("456"), "count B typed");
  TapAll({kCountsF2Ok}, "the counts sent");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(test_support::WaitUntil(kXTimeoutMs, [&] {
    const std::string trace = session.sim().Trace();
    return trace.find(ReceivedCommand(17, 1, 0, 123)) != std::string::npos &&
           trace.find(ReceivedCommand(17, 2, 0, 456)) != std::string::npos;
  })) << session.sim().Trace();

  // Hand/automatic by "F2 Hand / Auto", until hand operation (which the
  // calibration needs). A tap while the counts' commands still wait to go
  // out is dropped, as a key would be: the operator taps again.
  const auto switch_mode = [&] {
    const std::string before = Mode();
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (server_->RunClient(ClickAt(kF2HandAuto)).exit_code != 0) return false;
      if (test_support::WaitUntil(8000, [&] {
            const std::string mode = Mode();
            return !mode.empty() && mode != before;
          }))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(switch_mode()) << StatusNow().dump();
  if (Mode() != "hand") {
    ASSERT_TRUE(switch_mode()) << StatusNow().dump();
  }
  EXPECT_EQ(Mode(), "hand");
  ASSERT_TRUE(WaitForRest());

  // The options menu: program 05's name typed on the keyboard under its
  // field and saved by "F4 Opslaan"; then the tabs, and out by "F2 Ok" of
  // "Testen".
  TapAll({kF6Options}, "the options menu");
  HelpAndBack(kTabF1Help, "Wijzig's help");
  TapAll({kEditProgram5, kNameField}, "Wijzig");
  TapAll(kNameKeys.Points("ZOUT"), "the name typed");
  TapAll({kF4Save, kTabTaal}, "saved, and the next tab");
  ASSERT_FALSE(HasFatalFailure());
  HelpAndBack(kTabF1Help, "Taal's help");
  // "Backup": an entry asks first; "Nee" copies nothing and the console
  // goes on.
  TapAll({kTabBackup, kBackupPrograms}, "a backup entry");
  Tap(kNoOf3Lines, "Nee");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(test_support::FileExists(session.RootFile("BIN/Temp.bat")));
  HelpAndBack(kTabF1Help, "Backup's help");
  const std::vector<unsigned char> program = test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR"));
  EXPECT_NE(std::string(program.begin(), program.end()).find("ZOUT 500g"), std::string::npos);

  // The calibration cycle of bucket 3 behind the access code (the machine
  // number), typed on the keypad; the unit asks for the weight, takes it and
  // asks for its removal; every box answered by finger.
  TapAll({kTabIJken}, "IJken");
  HelpAndBack(kIJkenF1Help, "IJken's help");
  TapAll({kBucket3, kCalibrateF8, kAnywhere}, "the access code asked");
  HelpAndBack(kPromptF1Help, "the access code's help");
  TapAll({kCodeField}, "the access code's keypad");
  TapAll(kCodeKeys.Points(std::to_string(kMachineNumber)), "the code typed");
  TapAll({kCodeKeys.At(3, 3), kYesOf2Lines, kOkOf1Line}, "the cycle started");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForBucketStateOnLine(session, 3, 18));
  ASSERT_TRUE(WaitForRest());
  Tap(kOkOf2Lines, "the weight placed");
  ASSERT_FALSE(HasFatalFailure());
  session.sim().Control("calibration-weight placed");
  ASSERT_TRUE(WaitForBucketStateOnLine(session, 3, 20));
  ASSERT_TRUE(WaitForRest());
  Tap(kOkOf2Lines, "the report read");
  ASSERT_FALSE(HasFatalFailure());
  session.sim().Control("calibration-weight removed");
  EXPECT_NE(session.sim().Trace().find(ReceivedCommand(13, 2, 2)), std::string::npos) << "the cycle never started";

  // Out of the menu by "F2 Ok" of "Testen".
  TapAll({kTabTesten}, "Testen");
  HelpAndBack(kTestenF1Help, "Testen's help");
  TapAll({kTestenF2Ok}, "the menu left");

  // The configuration pages behind the service password, typed on the
  // keyboard; the build year typed on the keypad and saved by "F2 Ok".
  TapAll({kF3Info}, "Info");
  HelpAndBack(kInfoF1Help, "Info's help");
  TapAll({kInfoF5Setup}, "the password prompt");
  HelpAndBack(kPasswordF1Help, "the password's help");
  TapAll({kPasswordField}, "the password's keyboard");
  TapAll(kPasswordKeys.Points("TRELOK"), "the password typed");
  TapAll({kPasswordKeys.At(9, 3)}, "Config (1)");
  HelpAndBack(kConfigF1Help, "the configuration pages' help");
  TapAll({kBuildYearField}, "the build year's keypad");
  Tap(kBuildYearKeys.At(2, 3), "the keypad closed");
  KeypadOpenedAndClosed(kBuildYearField, kBuildYearKeys, "the configuration page's keypad");
  Tap(kBuildYearField, "the keypad again");
  TapAll(kBuildYearKeys.Points("2003"), "the build year typed");
  TapAll({kConfigF2Ok}, "the pages saved");
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<unsigned char> machine = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  ASSERT_EQ(machine.size(), machine_before.size());
  EXPECT_EQ(machine[kBuildYearOffset] | machine[kBuildYearOffset + 1] << 8, 2003);
  for (std::size_t i = 0; i < machine.size(); ++i) {
    if (i == kBuildYearOffset || i == kBuildYearOffset + 1) continue;
    EXPECT_EQ(machine[i], machine_before[i]) << "mach.cfg byte " << i << " changed, nobody typed it";
  }
  Tap(kInfoF2Ok, "back to the main screen");

  // The service manager's stop: the console's clean stop. A sanitizer build
  // may add a leak report from the system's GL driver after it, which sets
  // the exit code.
  session.Signal(SIGTERM);
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_NE(run.output.find("\nSTOPPED\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ERROR STOP"), std::string::npos) << run.output;
  if (run.output.find("LeakSanitizer") == std::string::npos) {
    EXPECT_EQ(run.exit_code, 0) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, SdlPanelTest,
                         testing::Values(Panel{"640 x 480 on 1024 x 768", 1024, 768, false, 0, 0, 1024, 768},
                                         Panel{"800 x 600 on 1280 x 800", 1280, 800, true, 107, 0, 1066, 800},
                                         Panel{"640 x 480 on 1920 x 1080", 1920, 1080, false, 240, 0, 1440, 1080}),
                         [](const testing::TestParamInfo<Panel>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace e2e
