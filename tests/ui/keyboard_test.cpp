#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "fake_keyboard.h"
#include "ui/key_codes.h"

namespace ui {
namespace {

using test_keyboard::BreakStop;
using test_keyboard::Fake;
using test_keyboard::UseScript;

class ReadKeyTest : public testing::Test {
 protected:
  void TearDown() override { test_keyboard::RestorePlatformKeyboard(); }
};

TEST_F(ReadKeyTest, AltDigitPairsFoldIntoOneNumber) {
  UseScript("Alt+1\nAlt+2\naltup\nAlt+0\nAlt+5\nwait 1\n");
  EXPECT_EQ(ReadKey(0), KEY_NONE);
  EXPECT_EQ(AltNumber(), 1);
  EXPECT_EQ(ReadKey(0), KEY_ALT_PAIR);
  EXPECT_EQ(AltNumber(), 12);
  EXPECT_EQ(ReadKey(0), KEY_NONE);
  EXPECT_EQ(ReadKey(0), KEY_ALT_PAIR);
  EXPECT_EQ(AltNumber(), 5);
}

TEST_F(ReadKeyTest, ASingleAltDigitComesWhenAltIsReleased) {
  struct Case {
    const char* script;
    int16_t expected;
  };
  for (const Case& c : {Case{"Alt+3\naltup\nwait 50\n", 522}, Case{"Alt+0\naltup\nwait 50\n", KEY_ALT_0},
                        Case{"Alt+3\nF1\n", 522}}) {
    UseScript(c.script);
    EXPECT_EQ(ReadKey(0), KEY_NONE) << c.script;
    EXPECT_EQ(ReadKey(0), c.expected) << c.script;
  }
  // The key that released Alt follows.
  EXPECT_EQ(ReadKey(0), KEY_F1);
}

// A time-out is counted on the monotonic clock: thirty hundredths are 300
// ms wherever in the minute they begin.
TEST_F(ReadKeyTest, TimeOutAfterThirtyHundredths) {
  struct Case {
    int64_t start_ms;
    int16_t timeout_hundredths;
    int64_t expected_ms;
  };
  const Case cases[] = {
      {0, 30, 300},
      {12'345, 30, 12'645},
      {59'500, 3000, 89'500},  // across a minute
      {59'990, 1, 60'000},
  };
  for (const Case& c : cases) {
    UseScript("wait 100000\n");
    Fake().now_ms = c.start_ms;
    EXPECT_EQ(ReadKey(c.timeout_hundredths), KEY_NONE) << c.start_ms;
    EXPECT_EQ(Fake().now_ms, c.expected_ms) << c.start_ms;
    EXPECT_LE(Fake().waits, 40) << c.start_ms;  // it sleeps until then (a second at most at a time)
  }
}

TEST_F(ReadKeyTest, PollHookRunsOnEveryTurnAndTheWaitSleepsUntilTheNextKey) {
  UseScript("wait 200\nF2\nwait 50\naltup\nF3\n");
  int polls = 0;
  Fake().on_poll = [&polls] { ++polls; };
  EXPECT_EQ(ReadKey(0), KEY_F2);
  EXPECT_EQ(Fake().now_ms, 200);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(polls, Fake().waits + 1);
  // Steps that are no keys are played without a pause of their own.
  EXPECT_EQ(ReadKey(0), KEY_F3);
  EXPECT_EQ(Fake().now_ms, 250);
  EXPECT_EQ(polls, Fake().waits + 2);
}

TEST_F(ReadKeyTest, AtSignAndBreakEndTheConsole) {
  UseScript("type @\n");
  EXPECT_THROW(ReadKey(0), BreakStop);
  EXPECT_EQ(Fake().break_stops, 1);

  UseScript("quit\n");
  EXPECT_THROW(ReadKey(0), BreakStop);

  UseScript("F1\nShift+Tab\nDown\n");  // and when the script is used up
  EXPECT_EQ(ReadKey(0), KEY_F1);
  EXPECT_EQ(ReadKey(0), KEY_SHIFT_TAB);
  EXPECT_EQ(ReadKey(0), KEY_DOWN);
  EXPECT_THROW(ReadKey(0), BreakStop);
}

// A command's wait runs the poll until its time-out and leaves the keys
// typed meanwhile where they are, in order, for the screen's next ReadKey;
// one that Esc may break off takes the Esc, wherever it stands, and ends.
TEST(CommandWaitTest, TypedKeysStayInOrderAndEscBreaksOffWhereAsked) {
  static std::deque<int16_t> typed;
  static int64_t now_ms = 0;
  static int polls = 0;
  KeyboardServices services;
  services.key_waiting = [] { return !typed.empty(); };
  services.take_key = []() -> int16_t {
    const int16_t key = typed.front();
    typed.pop_front();
    return key;
  };
  services.discard_typed_keys = [] {};
  services.take_typed_escape = [] {
    const auto found = std::find(typed.begin(), typed.end(), KEY_ESC);
    if (found == typed.end()) return false;
    typed.erase(found);
    return true;
  };
  services.alt_held = [] { return false; };
  services.pending_break = [] { return platform::BreakKind::None; };
  services.dismiss_person_break = [] {};
  services.now_ms = [] { return now_ms; };
  services.wait_for_input = [](int max_ms) { now_ms += max_ms > 0 ? max_ms : 10; };
  services.break_stop = [] { FAIL() << "no break was asked for"; };
  SetKeyboardServices(services);
  SetPollHook([] { ++polls; });

  typed = {KEY_F6, KEY_ESC, KEY_F7};
  EXPECT_FALSE(WaitKeepingTypedKeys(30, false));
  EXPECT_GT(polls, 0);
  EXPECT_EQ(typed, (std::deque<int16_t>{KEY_F6, KEY_ESC, KEY_F7}));
  EXPECT_TRUE(WaitKeepingTypedKeys(30, true));
  EXPECT_EQ(typed, (std::deque<int16_t>{KEY_F6, KEY_F7}));
  EXPECT_EQ(ReadKey(0), KEY_F6);
  EXPECT_EQ(ReadKey(0), KEY_F7);
  SetPollHook(nullptr);
  test_keyboard::RestorePlatformKeyboard();
}

}  // namespace
}  // namespace ui
