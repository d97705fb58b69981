// The key lists a browser sends: key names, single characters and typed
// text; nothing else of the key script.
#include "remote/remote_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RemoteKeysTest, NamesCharactersAndTextGiveKeyCodes) {
  struct Case {
    std::string text;
    std::vector<int16_t> codes;
  };
  const Case cases[] = {
      {"F3", {461}},
      {"F3\n", {461}},
      {"f3\r\nEsc\r\n", {461, 27}},
      {"Enter\nTab\nShift+Tab\nUp\nDown\nPgUp\nPgDn\nDel\nBackspace\nSpace",
       {13, 9, 415, 472, 480, 473, 481, 483, 8, 32}},
      {"Alt+0\nAlt+5", {529, 524}},
      {"Ctrl+F1\nAlt+F5\nShift+F10\nF11\nF12", {494, 508, 493, 533, 534}},
      {"x\nX\n7\n#\n ", {'x', 'X', '7', '#', ' '}},
      {"type 12,5", {'1', '2', ',', '5'}},
      {"type a b", {'a', ' ', 'b'}},
      // UTF-8 from the browser, code page 437 to the console.
      {"é", {0x82}},
      {"type Über", {0x9A, 'b', 'e', 'r'}},
      {"\n\nF2\n\n", {460}},
      // A click on the picture: down and up on the pixel, each with x, y.
      {"tap 389 364", {990, 389, 364, 991, 389, 364}},
      {"Esc\ntap 0 599\ntap 799 0", {27, 990, 0, 599, 991, 0, 599, 990, 799, 0, 991, 799, 0}},
      // A click whose mouse moved while down: put down on one pixel, lifted
      // on another.
      {"press 250 364\nrelease 389 364", {990, 250, 364, 991, 389, 364}},
      {"F2\npress 1 2\r\n\nrelease 3 4\ntap 5 6", {460, 990, 1, 2, 991, 3, 4, 990, 5, 6, 991, 5, 6}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> codes;
    std::string error;
    ASSERT_TRUE(remote::ParseRemoteKeys(c.text, codes, error)) << c.text << ": " << error;
    EXPECT_EQ(codes, c.codes) << c.text;
  }
}

TEST(RemoteKeysTest, AnythingElseRefusesTheWholeList) {
  const char* const cases[] = {
      "F3\nF13",
      "Nope",
      "F3\nwait 100",
      "snap /tmp/x.png",
      "dump /tmp/x.txt",
      "await /tmp/x",
      "quit",
      "altup",
      "code 461",
      "type ",
      "type 日本",       // no place in code page 437
      "\t",              // control characters go by name
      "type a\x01",
      " F3",
      "F3 ",
      "tap 800 10",
      "tap 10 600",
      "tap 10",
      "tap -1 5",
      "tap 1 2 3",
      "tap 0x10 5",
      // A finger is never left on the screen, nor lifted that was not put
      // down.
      "press 1 2",
      "F3\npress 1 2",
      "press 1 2\nF3\nrelease 1 2",
      "press 1 2\npress 3 4\nrelease 5 6",
      "press 1 2\ntap 3 4",
      "release 1 2",
      "tap 1 2\nrelease 1 2",
      "press 1 2\nrelease 3 4\nrelease 5 6",
      "press 800 2\nrelease 3 4",
      "press 1 2\nrelease 3 600",
      "move 1 2",
  };
  for (const char* text : cases) {
    std::vector<int16_t> codes = {1};
    std::string error;
    EXPECT_FALSE(remote::ParseRemoteKeys(text, codes, error)) << text;
    EXPECT_TRUE(codes.empty()) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << text << ": " << error;
  }
}

// The keys that end the console at the machine never come from the browser:
// the whole request is refused and the answer names the key.
TEST(RemoteKeysTest, KeysThatEndTheConsoleRefuseTheWholeListAndAreNamed) {
  struct Case {
    const char* text;
    const char* answer;
  };
  const Case cases[] = {
      {"@", "line 1: '@' ends the console"},
      {"F3\ntype a@b", "line 2: '@' ends the console"},
      {"type @", "line 1: '@' ends the console"},
      {"Ctrl+C", "line 1: Ctrl-C ends the console"},
      {"Down\nctrl-c", "line 2: Ctrl-C ends the console"},
      {"\x03", "line 1: Ctrl-C ends the console"},
      {"Ctrl+Break", "line 1: Ctrl-Break ends the console"},
      {"CTRL-BREAK", "line 1: Ctrl-Break ends the console"},
      {"Ctrl+Pause", "line 1: Ctrl-Break ends the console"},
      {"Break", "line 1: Ctrl-Break ends the console"},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> codes = {1};
    std::string error;
    EXPECT_FALSE(remote::ParseRemoteKeys(c.text, codes, error)) << c.text;
    EXPECT_TRUE(codes.empty()) << c.text;
    EXPECT_EQ(error.rfind(c.answer, 0), 0u) << c.text << ": " << error;
  }
}

TEST(RemoteKeysTest, AListLongerThanARequestTakesIsRefused) {
  std::string most;
  for (std::size_t i = 0; i < remote::kMostKeysPerRequest; ++i) most += "Down\n";
  std::vector<int16_t> codes;
  std::string error;
  EXPECT_TRUE(remote::ParseRemoteKeys(most, codes, error)) << error;
  EXPECT_EQ(codes.size(), remote::kMostKeysPerRequest);
  EXPECT_FALSE(remote::ParseRemoteKeys(most + "Down", codes, error));
  EXPECT_TRUE(codes.empty());
  EXPECT_FALSE(remote::ParseRemoteKeys("type " + std::string(remote::kMostKeysPerRequest + 1, 'a'), codes, error));
}

}  // namespace
