// The console's screen in a browser: the real console, headless, against the
// simulated unit, with ZELO_REMOTE on a free loopback port. A headless
// Chromium shows the page and types on it; other requests are made here as a
// browser or a script on the network would make them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "touch_keys.h"
#include "platform/remote_view_server.h"
#include "remote/view_rules.h"
#include "screen_picture.h"
#include "support/network.h"
#include "web_browser.h"
#include "zelo_report_run.h"

namespace e2e {
namespace {

constexpr const char* kToken = "e2e-view-token-0123456789";
constexpr int kInfoTitle = 327;
constexpr int kStatusLine = 131;
constexpr int kHandAutoButton = 202;
constexpr const char* kPageZeroPoll = "RX 31 01 00 00 00 00 32";
constexpr const char* kPageOnePoll = "RX 31 01 01 00 00 00 33";
constexpr const char* kF3 = "\xee\x80\xb3";  // U+E033, WebDriver's F3
constexpr int kPageShowsMs = 30000;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The console with its browser view on a free port; with the key token or
// read-only.
int StartWithView(ConsoleSession& session, const std::string& script, bool with_token) {
  const int port = test_support::FreeLoopbackPort();
  session.SetEnvironment("ZELO_REMOTE", "127.0.0.1:" + std::to_string(port));
  session.SetEnvironment("ZELO_REMOTE_TOKEN", with_token ? kToken : "");
  session.Start(script);
  return port;
}

// The live page has been polled a few times: the values on the screen are
// the unit's and stay as they are while its production is stopped.
void WaitUntilSettled(ConsoleSession& session) {
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kPageZeroPoll).size() >= 4; }))
      << session.sim().Trace();
}

// A page-1 poll after the live page and one after it: the Info window's
// values have come in.
void WaitUntilInfoFilled(ConsoleSession& session) {
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
    std::string pages;
    for (const std::string& line : session.sim().TraceLines("RX 31 01 0")) pages += line == kPageOnePoll ? '1' : '0';
    const std::size_t page_one = pages.find("01");
    return page_one != std::string::npos && page_one + 2 < pages.size();
  })) << session.sim().Trace();
}

// How the browser's picture differs from the console's, laid over its top
// left corner; empty when every pixel of the console's picture is there.
std::string Difference(const ScreenPicture& console, const ScreenPicture& page) {
  if (!console.ok) return "console picture: " + console.error;
  if (!page.ok) return "browser picture: " + page.error;
  if (page.width < console.width || page.height < console.height) return "the browser's window is too small";
  int differing = 0;
  std::string first;
  for (int y = 0; y < console.height; ++y) {
    for (int x = 0; x < console.width; ++x) {
      if (console.At(x, y) == page.At(x, y)) continue;
      if (differing++ == 0)
        first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") the console shows " +
                Describe(console.At(x, y)) + ", the browser " + Describe(page.At(x, y));
    }
  }
  return differing == 0 ? "" : std::to_string(differing) + " pixels differ; first " + first;
}

// The picture with the square of `half` pixels around (x, y) taken from
// another picture.
ScreenPicture WithSquareFrom(ScreenPicture picture, const ScreenPicture& from, int x, int y, int half) {
  if (!picture.ok || !from.ok || picture.width != from.width || picture.height != from.height) return picture;
  for (int row = std::max(0, y - half); row <= std::min(picture.height - 1, y + half); ++row)
    for (int column = std::max(0, x - half); column <= std::min(picture.width - 1, x + half); ++column)
      for (int byte = 0; byte < 3; ++byte) {
        const std::size_t at = (static_cast<std::size_t>(row) * picture.width + column) * 3 + byte;
        picture.rgb[at] = from.rgb[at];
      }
  return picture;
}

// Looks at the browser until it shows the console's picture pixel for pixel
// (the page follows the screen as it changes); the last difference seen
// when it does not.
std::string WaitUntilPageShows(WebBrowser& browser, ConsoleSession& session, const std::string& console_png) {
  const std::string shot = session.SessionFile("browser.png");
  std::string difference = "no screenshot";
  test_support::WaitUntil(kPageShowsMs, [&] {
    if (!browser.Screenshot(shot)) return false;
    difference = Difference(ReadScreenPicture(session.SessionFile(console_png)), ReadScreenPicture(shot));
    return difference.empty();
  });
  return difference;
}

// Clicks the page's picture over the pixel (x, y) of the 640 x 480 screen,
// at whatever size the page shows it: on the last browser pixel that still
// lies over that screen pixel, where a mapping that rounds (rather than
// cutting off) would already name the next one. The mouse moves to the
// pixel (to_x, to_y) while its button is down, when that is another.
bool ClickScreenPixel(WebBrowser& browser, int x, int y, int to_x = -1, int to_y = -1) {
  const std::string screen = browser.Element("#screen");
  const WebBrowser::Box box = browser.Rect(screen);
  // The page sets the picture's width; its height follows at the same scale
  // (and may end in half a pixel, which the element's rectangle rounds).
  const double scale = box.width / 640;
  const auto on = [&](int pixel) { return static_cast<int>(std::ceil((pixel + 1) * scale)) - 1; };
  if (to_x < 0) return browser.ClickAt(screen, on(x), on(y));
  return browser.DragAt(screen, on(x), on(y), on(to_x), on(to_y));
}

// Waits until the page shows the picture that wide.
bool WaitUntilPictureWidth(WebBrowser& browser, double width) {
  return test_support::WaitUntil(kPageShowsMs, [&] { return browser.Rect(browser.Element("#screen")).width == width; });
}

// Waits until the page's line beside the token says `text`; what it said
// last when it does not.
std::string WaitUntilPageSays(WebBrowser& browser, const std::string& text) {
  const std::string key_state = browser.Element("#key-state");
  std::string said;
  test_support::WaitUntil(20000, [&] {
    said = browser.Text(key_state);
    return said == text;
  });
  return said;
}

// The page open in the browser, its picture shown at its own size, and the
// key token typed.
testing::AssertionResult OpenWithToken(WebBrowser& browser, int port) {
  if (!browser.error().empty()) return testing::AssertionFailure() << browser.error();
  if (!browser.Open("http://127.0.0.1:" + std::to_string(port) + "/"))
    return testing::AssertionFailure() << "the page did not open";
  if (!WaitUntilPictureWidth(browser, 640)) return testing::AssertionFailure() << "the picture never showed";
  if (!browser.Type(browser.Element("#token"), kToken)) return testing::AssertionFailure() << "no token typed";
  return testing::AssertionSuccess();
}

httplib::Result PostKeys(int port, const std::string& keys, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  return client.Post("/keys", headers, keys, "text/plain");
}

httplib::Headers WithToken(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// ------------------------------------------------------- the page itself

// What the shift leader sees is what the console shows, and the engineer who
// has the token types F3 on the page: the Info window opens, on the console
// and in the browser.
TEST(RemoteViewE2E, PageShowsTheScreenPixelForPixelAndItsKeysOpenTheInfoWindow) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed; "
                                             "scripts/install_deps.sh --test (run by ./test) installs them";
  ConsoleSession session;
  const int port = StartWithView(session,
                                 "await settled\ndump main\nsnap main.png\nawait typed\n"
                                 "dump info\nsnap info.png\nawait done\nquit\n",
                                 true);
  WaitUntilSettled(session);
  session.Go("settled");
  ASSERT_FALSE(session.WaitForDump("main").Has(kInfoTitle));
  ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("main.png")); }));

  // Room for the whole page: typing in the token field must not scroll it.
  WebBrowser browser(session.SessionFile(""), 900, 1000);
  ASSERT_EQ(browser.error(), "");
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(WaitUntilPageShows(browser, session, "main.png"), "");

  ASSERT_TRUE(browser.Type(browser.Element("#token"), kToken));
  // The click that gives the screen the focus is a tap as well: beside every
  // button, where it does nothing.
  ASSERT_TRUE(ClickScreenPixel(browser, 326, 364));
  ASSERT_EQ(WaitUntilPageSays(browser, "verzonden: tap 326 364"), "verzonden: tap 326 364");
  ASSERT_TRUE(browser.PressKey(kF3));
  const std::string key_state = browser.Element("#key-state");
  // The console has taken the key when the page is told it was accepted.
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return browser.Text(key_state) == "verzonden: F3"; }))
      << browser.Text(key_state);
  WaitUntilInfoFilled(session);
  session.Go("typed");
  EXPECT_EQ(Trimmed(session.WaitForDump("info").Find(kInfoTitle).text), "Info");
  ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("info.png")); }));
  EXPECT_EQ(WaitUntilPageShows(browser, session, "info.png"), "");

  session.Go("done");
  EXPECT_EQ(session.Finish().exit_code, 1);
  // Who typed from where is in the audit trail: the session started with the
  // key and ended when the view stopped with the console.
  // Its times are local date and time, not the seconds the trail keeps.
  const ReportRun audit = RunZeloReport(session, {"--audit", "--language", "gb"});
  EXPECT_EQ(audit.exit_code, 0) << audit.errors;
  EXPECT_NE(audit.output.find("remote key session started"), std::string::npos) << audit.output;
  EXPECT_NE(audit.output.find("remote key session ended"), std::string::npos) << audit.output;
  EXPECT_NE(audit.output.find("127.0.0.1"), std::string::npos) << audit.output;
  EXPECT_TRUE(std::regex_search(audit.output, std::regex("    started: \"\" -> \"20[0-9]{2}-[0-9]{2}-[0-9]{2} "
                                                         "[0-9]{2}:[0-9]{2}:[0-9]{2}\"\n")))
      << audit.output;
}

// A click on the picture comes as a tap on the screen pixel under it: on
// the F3 button it opens the Info window, as F3 does; beside the button it
// does nothing.
TEST(RemoteViewE2E, ATapFromTheBrowserActsAsAFingerOnTheScreen) {
  ConsoleSession session;
  const int port =
      StartWithView(session, "await settled\nawait go-beside\ndump beside\nawait go-tapped\ndump tapped\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");
  const auto beside = PostKeys(port, "tap 326 364", WithToken(kToken));
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->status / 100, 2) << beside->body;
  session.Go("go-beside");
  EXPECT_FALSE(session.WaitForDump("beside").Has(kInfoTitle));
  const auto on_f3 = PostKeys(port, "tap 389 364", WithToken(kToken));
  ASSERT_TRUE(on_f3);
  EXPECT_EQ(on_f3->status / 100, 2) << on_f3->body;
  session.Go("go-tapped");
  EXPECT_EQ(Trimmed(session.WaitForDump("tapped").Find(kInfoTitle).text), "Info");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// Clicks on the page's picture, one after another on the main screen, as
// its size is changed: without the token the page sends nothing and says
// so; with a wrong one the console refuses it. With the token a click
// beside F3 is sent as the screen pixel under it and does nothing, and a
// click on F3's first column opens the Info window. The pixels clicked lie
// on either side of F3's left edge, and the picture is shown at 1.5 x and
// fitted to the window as well as at its real size.
TEST(RemoteViewE2E, ClicksOnThePageTapTheScreenOnlyWithTheToken) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
  struct Case {
    const char* name;
    std::string typed;  // added to what the token field holds
    const char* size;   // the page's choice of size
    int x;
    int y;
    const char* page_says;
    bool opens_info;
  };
  const std::string token = kToken;
  const Case cases[] = {
      {"no token", "", "1", 389, 364, "typ eerst het token", false},
      {"a wrong token", token.substr(0, token.size() - 1), "1", 389, 364, "geweigerd: verkeerd token", false},
      {"the token, beside F3, at 1.5 x", token.substr(token.size() - 1), "1.5", 327, 364, "verzonden: tap 327 364",
       false},
      {"beside F3, fitted to the window", "", "fit", 327, 365, "verzonden: tap 327 365", false},
      {"on F3, fitted to the window", "", "fit", 328, 364, "verzonden: tap 328 364", true},
  };
  // Each click is followed by a look at the console's screen, named by the
  // case's place in the table.
  std::string script = "await settled\ndump before\nsnap before.png\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    script += "await clicked-" + std::to_string(i) + "\ndump after-" + std::to_string(i) + "\nsnap after-" +
              std::to_string(i) + ".png\n";
  script += "quit\n";
  ConsoleSession session;
  const int port = StartWithView(session, script, true);
  WaitUntilSettled(session);
  session.Go("settled");
  ASSERT_FALSE(session.WaitForDump("before").Has(kInfoTitle));

  // Room for the picture at 1.5 x with the page's panel under it.
  WebBrowser browser(session.SessionFile(""), 1000, 1000);
  ASSERT_EQ(browser.error(), "");
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(port) + "/"));
  ASSERT_TRUE(WaitUntilPictureWidth(browser, 640));
  const std::string token_field = browser.Element("#token");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string step = std::to_string(i);
    SCOPED_TRACE(c.name);
    if (!c.typed.empty()) {
      ASSERT_TRUE(browser.Type(token_field, c.typed));
    }
    ASSERT_TRUE(browser.Click(browser.Element("#scale option[value='" + std::string(c.size) + "']")));
    const WebBrowser::Box shown = browser.Rect(browser.Element("#screen"));
    if (std::string(c.size) == "fit") {
      EXPECT_NE(shown.width, 640);
      EXPECT_NE(shown.width, 960);
    } else {
      EXPECT_EQ(shown.width, 640 * std::stod(c.size));
    }
    EXPECT_NEAR(shown.height, shown.width * 480 / 640, 1) << "the picture keeps its shape";
    ASSERT_TRUE(ClickScreenPixel(browser, c.x, c.y));
    EXPECT_EQ(WaitUntilPageSays(browser, c.page_says), c.page_says);
    session.Go("clicked-" + step);
    const ScreenDump after = session.WaitForDump("after-" + step);
    if (c.opens_info) {
      EXPECT_EQ(Trimmed(after.Find(kInfoTitle).text), "Info");
    } else {
      EXPECT_FALSE(after.Has(kInfoTitle));
      const std::string snap = session.SessionFile("after-" + step + ".png");
      ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return test_support::FileExists(snap); }));
      // A tap on nothing flashes a small frame where it touched; nothing
      // else on the screen changes.
      const ScreenPicture before = ReadScreenPicture(session.SessionFile("before.png"));
      EXPECT_EQ(Difference(before, WithSquareFrom(ReadScreenPicture(snap), before, c.x, c.y, 12)), "");
    }
  }
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// A click whose mouse moves while its button is down is judged as a finger
// on the touch screen that moves: pressed on F2 and let go on F3 it does
// nothing, and F2 no longer shows pressed; moved a little within F3 it opens
// the Info window.
TEST(RemoteViewE2E, AClickThatMovesWhileDownIsJudgedAsAMovingFinger) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
  ConsoleSession session;
  const int port = StartWithView(session,
                                 "await settled\ndump before\nsnap before.png\n"
                                 "await go-across\ndump across\nsnap across.png\n"
                                 "await go-within\ndump within\nquit\n",
                                 true);
  WaitUntilSettled(session);
  session.Go("settled");
  ASSERT_FALSE(session.WaitForDump("before").Has(kInfoTitle));
  WebBrowser browser(session.SessionFile(""), 900, 1000);
  ASSERT_TRUE(OpenWithToken(browser, port));

  ASSERT_TRUE(ClickScreenPixel(browser, 250, 364, 389, 364));
  EXPECT_EQ(WaitUntilPageSays(browser, "verzonden: press 250 364 release 389 364"), "verzonden: press 250 364 release 389 364");
  session.Go("go-across");
  EXPECT_FALSE(session.WaitForDump("across").Has(kInfoTitle));
  ASSERT_TRUE(
      test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("across.png")); }));
  EXPECT_EQ(Difference(ReadScreenPicture(session.SessionFile("before.png")),
                       ReadScreenPicture(session.SessionFile("across.png"))),
            "");

  // Farther than a browser lets a mouse move before it drags a picture away.
  ASSERT_TRUE(ClickScreenPixel(browser, 380, 360, 400, 368));
  EXPECT_EQ(WaitUntilPageSays(browser, "verzonden: press 380 360 release 400 368"), "verzonden: press 380 360 release 400 368");
  session.Go("go-within");
  EXPECT_EQ(Trimmed(session.WaitForDump("within").Find(kInfoTitle).text), "Info");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// A new screen that comes while the mouse button is down replaces the
// picture under it; the click still counts. Held on a place that is nothing
// on either screen while F3 (sent beside the page) opens the Info window,
// the release is sent as a tap.
TEST(RemoteViewE2E, AClickHeldWhileANewScreenComesIsStillSent) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
  ConsoleSession session;
  const int port = StartWithView(session, "await settled\nawait go-check\ndump after\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");
  WebBrowser browser(session.SessionFile(""), 900, 1000);
  ASSERT_TRUE(OpenWithToken(browser, port));

  auto info = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return PostKeys(port, "F3", WithToken(kToken));
  });
  const std::string screen = browser.Element("#screen");
  ASSERT_TRUE(browser.DragAt(screen, 630, 250, 630, 250, 4000));
  const httplib::Result opened = info.get();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status / 100, 2) << opened->body;
  EXPECT_EQ(WaitUntilPageSays(browser, "verzonden: tap 630 250"), "verzonden: tap 630 250");
  session.Go("go-check");
  EXPECT_EQ(Trimmed(session.WaitForDump("after").Find(kInfoTitle).text), "Info");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// A click on a number field on the page opens the keypad on the console's
// screen, and the page shows it; a click on its "7" types into the field.
TEST(RemoteViewE2E, ANumberFieldClickedOnThePageOpensTheKeypadThePageShows) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
  constexpr int kWeightField = 134;
  // The number keypad the weight field of "Wijzig" opens: its panel (five
  // columns of 44, four rows of 28).
  const NumberKeys keys = kProgramWeightKeys;
  const int kKeypadLeft = keys.left;
  const int kKeypadTop = keys.top;
  const int kKeypadRight = keys.left + 228;
  const int kKeypadBottom = keys.top + 120;
  ConsoleSession session;
  session.WriteProgram(4, 1250, "Kaas 500g");
  const int port = StartWithView(session,
                                 "await settled\nawait go-form\ndump form\nsnap form.png\n"
                                 "await go-keypad\ndump keypad\nsnap keypad.png\n"
                                 "await go-typed\ndump typed\nsnap typed.png\nawait done\nquit\n",
                                 true);
  WaitUntilSettled(session);
  session.Go("settled");
  WebBrowser browser(session.SessionFile(""), 900, 1000);
  ASSERT_TRUE(OpenWithToken(browser, port));

  // "F6 Opties", then program 05's button on "Wijzig".
  ASSERT_TRUE(ClickScreenPixel(browser, 250, 408));
  ASSERT_EQ(WaitUntilPageSays(browser, "verzonden: tap 250 408"), "verzonden: tap 250 408");
  ASSERT_TRUE(ClickScreenPixel(browser, 445, 183));
  ASSERT_EQ(WaitUntilPageSays(browser, "verzonden: tap 445 183"), "verzonden: tap 445 183");
  session.Go("go-form");
  EXPECT_EQ(session.WaitForDump("form").Find(kWeightField).text, "01,250");

  ASSERT_TRUE(ClickScreenPixel(browser, 230, 111));
  ASSERT_EQ(WaitUntilPageSays(browser, "verzonden: tap 230 111"), "verzonden: tap 230 111");
  session.Go("go-keypad");
  EXPECT_EQ(session.WaitForDump("keypad").Find(kWeightField).text, "01,250");
  ASSERT_TRUE(
      test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("keypad.png")); }));
  const ScreenPicture form = ReadScreenPicture(session.SessionFile("form.png"));
  const ScreenPicture keypad = ReadScreenPicture(session.SessionFile("keypad.png"));
  ASSERT_TRUE(form.ok && keypad.ok);
  int changed = 0;
  for (int y = kKeypadTop; y <= kKeypadBottom; ++y)
    for (int x = kKeypadLeft; x <= kKeypadRight; ++x) changed += form.At(x, y) == keypad.At(x, y) ? 0 : 1;
  const int area = (kKeypadRight - kKeypadLeft + 1) * (kKeypadBottom - kKeypadTop + 1);
  EXPECT_GT(changed, area / 4) << "the keypad is not drawn where it belongs";
  EXPECT_EQ(WaitUntilPageShows(browser, session, "keypad.png"), "");

  // The keypad's "7", its first button.
  const TapPoint seven = keys.At(0, 0);
  const std::string sent_seven = "verzonden: " + seven.Step();
  ASSERT_TRUE(ClickScreenPixel(browser, seven.x, seven.y));
  ASSERT_EQ(WaitUntilPageSays(browser, sent_seven), sent_seven);
  session.Go("go-typed");
  // Typed over the digit where the cursor stands, the field's first, as the
  // 7 key types it.
  EXPECT_EQ(session.WaitForDump("typed").Find(kWeightField).text, "71,250");
  ASSERT_TRUE(
      test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("typed.png")); }));
  EXPECT_EQ(WaitUntilPageShows(browser, session, "typed.png"), "");
  session.Go("done");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// What the page's script gives back, as text ("" for anything else).
std::string PageValue(WebBrowser& browser, const std::string& expression) {
  const nlohmann::json value = browser.Script("return " + expression + ";");
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Waits until the page's script says `wanted`; what it said last.
std::string WaitUntilPageValue(WebBrowser& browser, const std::string& expression, const std::string& wanted) {
  std::string said;
  test_support::WaitUntil(kPageShowsMs, [&] {
    said = PageValue(browser, expression);
    return said == wanted;
  });
  return said;
}

// A finger's tap on the page's picture over the pixel (x, y) of the
// 640 x 480 screen, at whatever size the page shows it.
bool TouchScreenPixel(WebBrowser& browser, int x, int y) {
  const std::string screen = browser.Element("#screen");
  const double scale = browser.Rect(screen).width / 640;
  // The last page pixel over the screen pixel, as ClickScreenPixel takes.
  const auto on = [&](int pixel) { return static_cast<int>(std::ceil((pixel + 1) * scale)) - 1; };
  return browser.TouchAt(screen, on(x), on(y));
}

// A tablet held upright (768 x 1024 CSS pixels, a touch screen, Chromium's
// mobile emulation) beside a console in Dutch: the page is laid out for the
// tablet's width (not the 980 pixels of a page without a viewport tag) and
// opens with the picture fitted to it; its words are Dutch; a finger's tap
// on "F3 Info" opens the Info window. A reload of the tab keeps the token,
// which then works without being typed again, and neither the address nor a
// cookie holds it. The "Taal" tab turns the console to English and to
// German, and the page's words follow.
TEST(RemoteViewE2E, OnATabletThePageFitsFollowsTheConsolesLanguageAndKeepsTheToken) {
  if (!WebBrowserInstalled()) GTEST_SKIP() << "chromium and chromium-driver are not installed";
  constexpr int kTabletWidth = 768;
  struct Language {
    const char* to;      // the step that turns the console to it
    const char* keys;    // on the "Taal" tab: Nederlands, English, Deutsch
    const char* html;    // the page's lang
    const char* size;    // the label of the size choice
    const char* none;    // no program running
    const char* sent;    // the start of the line beside the token after a tap
  };
  const Language dutch{"", "", "nl", "Grootte", "geen", "verzonden: "};
  const Language others[] = {
      {"to-english", "Down\nEnter\n", "en", "Size", "none", "sent: "},
      {"to-german", "Down\nDown\nEnter\n", "de", "Gr\xc3\xb6\xc3\x9f" "e", "keins", "gesendet: "},
  };
  std::string script = "await settled\nawait tapped\ndump info\nEsc\n";
  for (const Language& language : others)
    script += "await " + std::string(language.to) + "\nF6\nTab\nTab\nTab\n" + language.keys + "F4\nF2\ndump main-" +
              language.to + "\n";
  script += "await done\nquit\n";
  ConsoleSession session;
  for (const char* file : {"ZELO_NL.MSG", "ZELO_GB.MSG", "ZELO_D.MSG"}) session.InstallMessageFile(file);
  const int port = StartWithView(session, script, true);
  WaitUntilSettled(session);
  session.Go("settled");

  WebBrowser browser(session.SessionFile(""), WebBrowser::Tablet{kTabletWidth, 1024, 2});
  ASSERT_EQ(browser.error(), "");
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_TRUE(browser.Open(address));
  ASSERT_TRUE(WaitUntilPictureWidth(browser, kTabletWidth)) << browser.Rect(browser.Element("#screen")).width;
  EXPECT_EQ(PageValue(browser, "document.documentElement.clientWidth"), std::to_string(kTabletWidth));
  EXPECT_EQ(PageValue(browser, "document.getElementById('scale').value"), "fit");
  EXPECT_EQ(WaitUntilPageValue(browser, "document.documentElement.lang", dutch.html), dutch.html);
  EXPECT_EQ(browser.Text(browser.Element("#size-label")), dutch.size);
  EXPECT_EQ(browser.Text(browser.Element("#program")), dutch.none);
  EXPECT_EQ(browser.Text(browser.Element("#key-state")),
            "tik of klik op het scherm en typ: toetsen en tikken op het scherm gaan naar de console");

  ASSERT_TRUE(browser.Type(browser.Element("#token"), kToken));
  ASSERT_TRUE(TouchScreenPixel(browser, 389, 364));
  const std::string tapped = std::string(dutch.sent) + "tap 389 364";
  ASSERT_EQ(WaitUntilPageSays(browser, tapped), tapped);
  session.Go("tapped");
  EXPECT_EQ(Trimmed(session.WaitForDump("info").Find(kInfoTitle).text), "Info");

  ASSERT_TRUE(browser.Reload());
  ASSERT_TRUE(WaitUntilPictureWidth(browser, kTabletWidth));
  EXPECT_EQ(PageValue(browser, "document.getElementById('token').value"), kToken);
  EXPECT_EQ(PageValue(browser, "document.cookie"), "");
  EXPECT_EQ(PageValue(browser, "location.href"), address);
  // Beside every button of the main screen: taken, and nothing happens.
  ASSERT_TRUE(TouchScreenPixel(browser, 326, 364));
  EXPECT_EQ(WaitUntilPageSays(browser, "verzonden: tap 326 364"), "verzonden: tap 326 364");

  for (const Language& language : others) {
    SCOPED_TRACE(language.html);
    session.Go(language.to);
    const ScreenDump main = session.WaitForDump(std::string("main-") + language.to);
    EXPECT_NE(Trimmed(main.Find(204).text), "F4 Aantallen") << "the console's language did not change";
    EXPECT_EQ(WaitUntilPageValue(browser, "document.documentElement.lang", language.html), language.html);
    EXPECT_EQ(browser.Text(browser.Element("#size-label")), language.size);
    EXPECT_EQ(browser.Text(browser.Element("#program")), language.none);
    // The last line beside the token, said again in the language now shown.
    EXPECT_EQ(browser.Text(browser.Element("#key-state")), std::string(language.sent) + "tap 326 364");
  }
  session.Go("done");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// ------------------------------------------------------- refused keys

struct RefusalCase {
  const char* name;
  httplib::Headers headers;
  bool held_back;  // a wrong token is answered only after the refusal delay
};

// Without the token, or with a wrong one, no key reaches the console: each
// is answered 403 and the screen stays as it was, pixel for pixel. Wrong
// tokens are answered late, and meanwhile the view answers everyone else.
TEST(RemoteViewE2E, KeysWithoutOrWithAWrongTokenAreRefusedAndTheScreenStays) {
  ConsoleSession session;
  const int port = StartWithView(
      session, "await settled\ndump before\nsnap before.png\nawait tried\ndump after\nsnap after.png\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");
  ASSERT_FALSE(session.WaitForDump("before").Has(kInfoTitle));

  const RefusalCase cases[] = {
      {"no token", {}, false},
      {"a wrong token", WithToken("e2e-view-token-0123456780"), true},
      {"the token and more", WithToken(std::string(kToken) + "0"), true},
      {"the token without Bearer", {{"Authorization", kToken}}, true},
      {"the token as Basic", {{"Authorization", std::string("Basic ") + kToken}}, true},
      {"the token in lower-case bearer", {{"Authorization", std::string("bearer ") + kToken}}, true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    auto refusal = std::async(std::launch::async, [&] { return PostKeys(port, "F3", c.headers); });
    if (c.held_back) {
      // The view goes on answering while the refusal is held back.
      httplib::Client client("127.0.0.1", port);
      const auto status = client.Get("/status.json");
      ASSERT_TRUE(status);
      EXPECT_EQ(status->status, 200);
      EXPECT_EQ(refusal.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
          << "the refusal came before the other answer";
    }
    const httplib::Result result = refusal.get();
    const auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403) << result->body;
    if (c.held_back) {
      EXPECT_GE(elapsed_ms, remote::kRefusalDelayMs - 50);
    }
  }
  session.Go("tried");
  EXPECT_FALSE(session.WaitForDump("after").Has(kInfoTitle));
  ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return test_support::FileExists(session.SessionFile("after.png")); }));
  EXPECT_EQ(Difference(ReadScreenPicture(session.SessionFile("before.png")),
                       ReadScreenPicture(session.SessionFile("after.png"))),
            "");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// Without ZELO_REMOTE_TOKEN the view is read-only: the page says so, and no
// token opens the keyboard.
TEST(RemoteViewE2E, WithoutAKeyTokenTheViewIsReadOnly) {
  ConsoleSession session;
  const int port = StartWithView(session, "await settled\nawait tried\ndump after\nquit\n", false);
  WaitUntilSettled(session);
  session.Go("settled");
  httplib::Client client("127.0.0.1", port);
  const auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("read-only view"), std::string::npos);
  EXPECT_EQ(page->body.find("id=\"token\""), std::string::npos);
  for (const std::string& token : {std::string(kToken), std::string("")}) {
    const auto result = PostKeys(port, "F3", WithToken(token));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
  }
  session.Go("tried");
  EXPECT_FALSE(session.WaitForDump("after").Has(kInfoTitle));
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// '@', Ctrl-C and Ctrl-Break end the console at the machine; from the
// browser they are refused with the key named, nothing of the request is
// entered (not the keys before the '@' either), and the console goes on, a
// program open in its form as it was.
TEST(RemoteViewE2E, KeysThatWouldEndTheConsoleAreRefusedAndNothingIsEntered) {
  constexpr int kButtonText = 130;
  ConsoleSession session;
  const int port = StartWithView(
      session, "await settled\nF6\nEnter\ndump opened\nawait tried\ndump after\nEsc\nwait 300\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");
  ASSERT_EQ(session.WaitForDump("opened").Find(kButtonText).highlight, 2);
  struct Case {
    const char* keys;
    const char* named;
  };
  const Case cases[] = {
      {"type a@b", "'@'"},       {"Down\n@", "'@'"},           {"Ctrl+C", "Ctrl-C"},
      {"ctrl-c", "Ctrl-C"},      {"Ctrl+Break", "Ctrl-Break"}, {"F3\nCtrl+Pause", "Ctrl-Break"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto result = PostKeys(port, c.keys, WithToken(kToken));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_NE(result->body.find(std::string(c.named) + " ends the console"), std::string::npos) << result->body;
  }
  session.Go("tried");
  const ScreenDump after = session.WaitForDump("after");
  EXPECT_EQ(after.Find(kButtonText).text, "");
  EXPECT_EQ(after.Find(kButtonText).highlight, 2);  // F3 would have closed it, Down left it
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// The Backup tab: each of its entries ends the console (a backup, a
// restore, an install), which nobody at a browser may do to the operator at
// the machine. Keys sent in one go that reach the tab stop there (the Enter
// behind them is not entered); a request while it is shown is refused with
// the reason, unless it only leaves the tab.
TEST(RemoteViewE2E, TheBackupTabIsLookedAtFromTheBrowserNeverWorked) {
  ConsoleSession session;
  const int port = StartWithView(session, "await settled\nawait tried\ndump after\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");
  // F6, then Tab five times: Wijzig, Testen, IJken, Taal, Basis, Backup.
  const auto sent = PostKeys(port, "F6\nTab\nTab\nTab\nTab\nTab\nEnter\nDown\nEnter", WithToken(kToken));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 202) << sent->body;
  const std::string output = session.SessionFile("console-output.txt");
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
    return test_support::ReadFileText(output).find("keys from the browser not entered") != std::string::npos;
  })) << test_support::ReadFileText(output);
  for (const char* keys : {"Enter", "F2", "tap 290 70", "Down\nEnter"}) {
    const auto refused = PostKeys(port, keys, WithToken(kToken));
    ASSERT_TRUE(refused) << keys;
    EXPECT_EQ(refused->status, 409) << keys << ": " << refused->body;
    EXPECT_NE(refused->body.find("the Backup tab is worked only at the console"), std::string::npos) << refused->body;
  }
  const auto left = PostKeys(port, "Esc", WithToken(kToken));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->status, 202) << left->body;
  session.Go("tried");
  const ScreenDump after = session.WaitForDump("after");
  EXPECT_FALSE(after.Shows("Backup system")) << "Esc did not leave the Backup tab";
  EXPECT_FALSE(test_support::FileExists(session.RootFile("BIN/Temp.bat")));
  EXPECT_EQ(session.Finish().exit_code, 1) << "the console did not end as asked";
}

// ------------------------------------------------------- limits

// A handful of viewers at once, small requests only, and no more keys at
// once than a person types; what is refused enters no key.
TEST(RemoteViewE2E, ViewersRequestSizeAndKeyRateAreLimited) {
  ConsoleSession session;
  const int port = StartWithView(session, "await settled\nawait tried\ndump after\nquit\n", true);
  WaitUntilSettled(session);
  session.Go("settled");

  // The viewers' event streams from this address, each held open by a
  // thread of its own (the places of all addresses together are tested in
  // tests/remote).
  struct Viewer {
    std::unique_ptr<httplib::Client> client;
    std::promise<int> opened;
    std::thread thread;
  };
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (int i = 0; i < platform::kMostViewersPerAddress; ++i) {
    auto viewer = std::make_unique<Viewer>();
    viewer->client = std::make_unique<httplib::Client>("127.0.0.1", port);
    auto opened = viewer->opened.get_future();
    viewer->thread = std::thread([v = viewer.get()] {
      bool told = false;
      v->client->Get("/events", [&](const char*, std::size_t) {
        if (!told) v->opened.set_value(200);
        told = true;
        return true;
      });
      if (!told) v->opened.set_value(-1);
    });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(opened.get(), 200);
    viewers.push_back(std::move(viewer));
  }
  httplib::Client extra("127.0.0.1", port);
  const auto refused = extra.Get("/events");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503) << "one viewer more than the view takes from an address";
  for (auto& viewer : viewers) {
    viewer->client->stop();
    viewer->thread.join();
  }
  // The places are given back once the streams are seen closed.
  EXPECT_TRUE(test_support::WaitUntil(30000, [&] {
    httplib::Client again("127.0.0.1", port);
    bool opened = false;
    again.Get("/events", [&](const char*, std::size_t) {
      opened = true;
      return false;
    });
    return opened;
  }));

  std::string too_large;
  while (too_large.size() <= platform::kLargestRequestBytes) too_large += "Down\n";
  std::string too_many_at_once;
  for (int i = 0; i <= remote::kKeyBurst; ++i) too_many_at_once += "F3\n";
  struct Case {
    const char* name;
    std::string keys;
    int status;
  };
  const Case cases[] = {
      {"a request larger than the view takes", too_large, 413},
      {"more keys than a burst", too_many_at_once, 429},
      {"a name that is no key", "F3\nF99\n", 400},
  };
  for (const Case& c : cases) {
    const auto result = PostKeys(port, c.keys, WithToken(kToken));
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, c.status) << c.name << ": " << result->body;
  }
  session.Go("tried");
  EXPECT_FALSE(session.WaitForDump("after").Has(kInfoTitle)) << "a refused request entered a key";
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// ------------------------------------------------------- state

// /status.json holds what the screen shows: the program running, hand or
// automatic, the status line, the link.
TEST(RemoteViewE2E, StatusJsonHoldsTheProgramModeStatusLineAndLink) {
  ConsoleSession session;
  session.WriteProgram(4, 500, "KAAS 500G");
  session.WriteSaveFile("PRG_04.USR", true);
  const int port = StartWithView(session, "await settled\ndump main\nawait read\nquit\n", false);
  WaitUntilSettled(session);
  session.Go("settled");
  const ScreenDump main = session.WaitForDump("main");
  httplib::Client client("127.0.0.1", port);
  nlohmann::json state;
  // The state goes out with the next copy of the screen, at the latest a
  // second after the dump.
  ASSERT_TRUE(test_support::WaitUntil(10000, [&] {
    const auto result = client.Get("/status.json");
    if (!result || result->status != 200) return false;
    state = nlohmann::json::parse(result->body, nullptr, false);
    return !state.is_discarded() && state["status_line"]["text"] == Trimmed(main.Find(kStatusLine).text);
  })) << state.dump() << " / " << main.Find(kStatusLine).text;
  EXPECT_EQ(state["program"]["number"], 5);
  EXPECT_EQ(state["program"]["name"], "KAAS 500G");
  EXPECT_EQ(state["mode"], main.Find(kHandAutoButton).highlight == 2 ? "hand" : "automatic");
  EXPECT_EQ(state["status_line"]["alarm"], false);
  EXPECT_EQ(state["link"], "up");
  session.Go("read");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

// ------------------------------------------------------- start-up

// A view that cannot be what it was asked to be stops the console before it
// starts, with the reason; the token is never shown.
TEST(RemoteViewE2E, AViewThatCannotStartEndsTheConsoleWithTheReason) {
  test_support::TakenLoopbackPort taken;
  const std::string taken_address = "127.0.0.1:" + std::to_string(taken.port());
  struct Case {
    std::string remote;
    std::string token;
    std::string reason;
  };
  const Case cases[] = {
      {"80x", "", "ZELO_REMOTE=80x: the port must be a number from 1 to 65535"},
      {"::1:8080", "", "ZELO_REMOTE=::1:8080: an IPv6 address is written [ADDRESS]:PORT"},
      {":" + std::to_string(test_support::FreeLoopbackPort()), "short-secret",
       "ZELO_REMOTE_TOKEN: the token must have 16 to 256 characters"},
      {taken_address, "", "ZELO_REMOTE=" + taken_address + ": cannot listen there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    test_support::TempDir root;
    auto environment = ConsoleEnvironment(root.path());
    environment["ZELO_REMOTE"] = c.remote;
    environment["ZELO_REMOTE_TOKEN"] = c.token;
    const test_support::ConsoleRun run = test_support::RunConsole(environment, {"-n"}, 30000);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR STOP"), std::string::npos) << run.output;
    if (!c.token.empty()) {
      EXPECT_EQ(run.output.find(c.token), std::string::npos) << "the token was shown";
    }
  }
}

}  // namespace
}  // namespace e2e
