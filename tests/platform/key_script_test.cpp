// The key script: what the parser takes and refuses, and the order in which
// the player hands out keys, repeats included. The player is given the time,
// so waits are tried without sleeping.
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

constexpr int16_t kEnter = 13;
constexpr int16_t kEsc = 27;
constexpr int16_t kF2 = 460;
constexpr int16_t kEndKey = 479;

std::vector<ScriptStep> Parse(const std::string& script) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, steps, error)) << error;
  return steps;
}

// The keys the player hands out, at most `limit`, with the clock moved on
// by `step_ms` on every look (so waits run out).
std::vector<int16_t> Play(const std::string& script, std::size_t limit = 50, int64_t step_ms = 1) {
  KeyScriptPlayer player(Parse(script));
  std::vector<int16_t> keys;
  int64_t now_ms = 0;
  for (int looks = 0; looks < 100000 && keys.size() < limit && !player.Finished(); ++looks) {
    if (player.KeyWaiting(now_ms)) keys.push_back(player.TakeKey(now_ms));
    now_ms += step_ms;
  }
  return keys;
}

TEST(KeyScriptParser, RefusesWhatItCannotPlay) {
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"Enter\nfrobnicate\n", "ZELO_KEYS line 2: cannot understand \"frobnicate\""},
      {"F2\ncode 0\n", "ZELO_KEYS line 2: cannot understand \"code 0\""},
      // A NUL would reach the reader as code 0, which means no key at all.
      {"type a\0b\nEnter\n"s, "ZELO_KEYS line 1: cannot understand \"type a\0b\""s},
      {"Enter\n\ntype \0\n"s, "ZELO_KEYS line 3: cannot understand \"type \0\""s},
      {"wait soon\n", "ZELO_KEYS line 1: cannot understand \"wait soon\""},
      {"repeat twice\nEnter\nend repeat\n", "ZELO_KEYS line 1: cannot understand \"repeat twice\""},
      {"repeat -1\nEnter\nend repeat\n", "ZELO_KEYS line 1: cannot understand \"repeat -1\""},
      {"Enter\nend repeat\n", "ZELO_KEYS line 2: \"end repeat\" without a repeat"},
      {"# header\nrepeat 2\nEnter\n", "ZELO_KEYS line 2: a repeat without its \"end repeat\""},
      {"repeat\nrepeat 2\nEsc\nend repeat\n", "ZELO_KEYS line 1: a repeat without its \"end repeat\""},
      // A repeat that never lets the console have a turn would hold it for ever.
      {"repeat\nsnap a.png\nend repeat\n", "ZELO_KEYS line 1: a repeat needs a key or a wait of 1 ms or more"},
      {"repeat\nwait 0\nend repeat\n", "ZELO_KEYS line 1: a repeat needs a key or a wait of 1 ms or more"},
      {"tap 10\n", "ZELO_KEYS line 1: cannot understand \"tap 10\""},
      {"press 10 y\n", "ZELO_KEYS line 1: cannot understand \"press 10 y\""},
      {"release -1 5\n", "ZELO_KEYS line 1: cannot understand \"release -1 5\""},
      {"tap 800 10\n", "ZELO_KEYS line 1: cannot understand \"tap 800 10\""},
      {"tap 10 600\n", "ZELO_KEYS line 1: cannot understand \"tap 10 600\""},
      {"repeat\nrepeat 0\nEnter\nend repeat\nend repeat\n",
       "ZELO_KEYS line 1: a repeat needs a key or a wait of 1 ms or more"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, steps, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(KeyScriptPlayer, TypesEveryCharacterOfTheLineAsItsKey) {
  EXPECT_EQ(Play("type a b\nEnter\n"), (std::vector<int16_t>{'a', ' ', 'b', kEnter}));
  EXPECT_EQ(Play("type \x1b\xe9\n"), (std::vector<int16_t>{kEsc, 0xE9}));
  EXPECT_EQ(Play("wait 20\ncode 529\nF2\r\n"), (std::vector<int16_t>{529, kF2}));
}

TEST(KeyScriptPlayer, ATapIsAFingerDownAndUpAtItsPoint) {
  KeyScriptPlayer player(Parse("tap 250 364\npress 799 0\nEnter\nmove 5 6\nrelease 0 599\n"));
  const struct {
    int16_t code;
    int x;
    int y;
  } expected[] = {
      {kPointerDownCode, 250, 364}, {kPointerUpCode, 250, 364}, {kPointerDownCode, 799, 0},
      {kEnter, 799, 0},  // a key leaves the point of the last pointer step
      {kPointerMoveCode, 5, 6},       {kPointerUpCode, 0, 599},
  };
  for (const auto& step : expected) {
    ASSERT_TRUE(player.KeyWaiting(0));
    EXPECT_EQ(player.TakeKey(0), step.code);
    EXPECT_EQ(player.LastPointerPoint().x, step.x);
    EXPECT_EQ(player.LastPointerPoint().y, step.y);
  }
  EXPECT_FALSE(player.KeyWaiting(0));
}

TEST(KeyScriptParser, EndAloneIsTheKeyAndEndRepeatClosesARepeat) {
  const std::vector<ScriptStep> steps = Parse("repeat 2\nEnd\nEND REPEAT\n");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].kind, ScriptStep::Kind::Repeat);
  EXPECT_EQ(steps[0].count, 2);
  EXPECT_EQ(steps[0].partner, 2u);
  EXPECT_EQ(steps[1].kind, ScriptStep::Kind::Key);
  EXPECT_EQ(steps[1].code, kEndKey);
  EXPECT_EQ(steps[2].kind, ScriptStep::Kind::EndRepeat);
  EXPECT_EQ(steps[2].partner, 0u);
}

TEST(KeyScriptPlayer, PlaysRepeatsInOrder) {
  const struct {
    const char* script;
    std::vector<int16_t> keys;
  } cases[] = {
      {"F2\nrepeat 3\nEnter\nend repeat\nEsc\n", {kF2, kEnter, kEnter, kEnter, kEsc}},
      {"repeat 0\nEnter\nend repeat\nEsc\n", {kEsc}},
      {"repeat 2\nrepeat 2\nEnter\nend repeat\nEsc\nend repeat\n", {kEnter, kEnter, kEsc, kEnter, kEnter, kEsc}},
      {"repeat 2\ntype ab\nwait 5\nend repeat\n", {'a', 'b', 'a', 'b'}},
      {"repeat 1\nrepeat 0\nF2\nend repeat\nEsc\nend repeat\n", {kEsc}},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.script), c.keys) << c.script;
}

TEST(KeyScriptPlayer, ARepeatWithoutACountGoesOnUntilTheConsoleEnds) {
  KeyScriptPlayer player(Parse("F2\nrepeat\nEnter\nwait 100\nEsc\nend repeat\nquit\n"));
  int64_t now_ms = 0;
  ASSERT_TRUE(player.KeyWaiting(now_ms));
  EXPECT_EQ(player.TakeKey(now_ms), kF2);
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(player.TakeKey(now_ms), kEnter) << round;
    // The wait inside the repeat is played afresh every round.
    EXPECT_FALSE(player.KeyWaiting(now_ms));
    EXPECT_EQ(player.MsUntilNextStep(now_ms), 100);
    now_ms += 100;
    ASSERT_EQ(player.TakeKey(now_ms), kEsc) << round;
  }
  EXPECT_FALSE(player.Finished());
}

// What a wait that holds only the keys asks: whether a key is next, once the
// steps before it have been played.
TEST(KeyScriptPlayer, TellsWhenAKeyIsNext) {
  KeyScriptPlayer player(Parse("wait 50\nrepeat 2\nF2\nend repeat\n"));
  EXPECT_FALSE(player.KeyIsNext());  // the wait comes first
  EXPECT_FALSE(player.KeyWaiting(0));
  EXPECT_FALSE(player.KeyIsNext());
  EXPECT_TRUE(player.KeyWaiting(50));
  EXPECT_TRUE(player.KeyIsNext());
  EXPECT_EQ(player.TakeKey(50), kF2);
  EXPECT_FALSE(player.KeyIsNext());  // the end of the repeat comes first
  EXPECT_TRUE(player.KeyWaiting(50));
  EXPECT_TRUE(player.KeyIsNext());
  EXPECT_EQ(player.TakeKey(50), kF2);
  EXPECT_FALSE(player.KeyWaiting(50));
  EXPECT_FALSE(player.KeyIsNext());
  EXPECT_TRUE(player.Finished());
}

// "until" holds the keys until the screen shows the text, "until not" while
// it does; the screen is what the dumper writes at each look.
std::string shown_screen;
std::string ShownScreen() { return shown_screen; }

TEST(KeyScriptPlayer, UntilHoldsTheKeysOnWhatTheScreenShows) {
  SetScreenDumper(ShownScreen);
  KeyScriptPlayer player(Parse("until 0,80\nEnter\nuntil not ----\nEsc\n"));
  shown_screen = "143 2 2 0 ----\n";
  EXPECT_FALSE(player.KeyWaiting(0));
  shown_screen = "143 2 2 0 0,80\n";
  ASSERT_TRUE(player.KeyWaiting(1));
  EXPECT_EQ(player.TakeKey(1), kEnter);
  EXPECT_TRUE(player.KeyWaiting(2)) << "the text is gone";
  EXPECT_EQ(player.TakeKey(2), kEsc);
  KeyScriptPlayer waiting(Parse("until not 0,80\nF2\n"));
  EXPECT_FALSE(waiting.KeyWaiting(3));
  SetScreenDumper(nullptr);
}

}  // namespace
}  // namespace platform
