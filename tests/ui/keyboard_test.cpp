#include "ui/keyboard.h"

#include <gtest/gtest.h>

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

TEST_F(ReadKeyTest, TimeOutAfterThirtyHundredthsOrAtAMinuteChange) {
  UseScript("wait 100000\n");
  EXPECT_EQ(ReadKey(30), KEY_NONE);
  EXPECT_GE(Fake().now_ms, 300);
  EXPECT_LE(Fake().now_ms, 320);

  UseScript("wait 100000\n");
  Fake().on_poll = [] {
    if (Fake().now_ms >= 50) Fake().minute_offset = 1;
  };
  EXPECT_EQ(ReadKey(3000), KEY_NONE);
  EXPECT_LE(Fake().now_ms, 60);
}

TEST_F(ReadKeyTest, PollHookRunsOnEveryTurnAndTheWaitSleeps) {
  UseScript("wait 200\nF2\n");
  int polls = 0;
  Fake().on_poll = [&polls] { ++polls; };
  EXPECT_EQ(ReadKey(0), KEY_F2);
  EXPECT_GE(polls, 40);  // 200 ms in turns of at most 5 ms
  EXPECT_EQ(polls, Fake().waits + 1);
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

}  // namespace
}  // namespace ui
