// Key presses to the KeyCodes that DOS's console input returned, and typed
// text to code page 437.
#include "platform/key_translation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_437.h"

namespace {

using platform::Key;
using platform::KeyPress;

// Press starts a KeyPress with no character, no function number and all three modifier flags
// false. Shift, Ctrl and Alt below each set one flag on a copy, so they nest, as in
// Alt(Shift(Character('3'))).
KeyPress Press(Key key) { return KeyPress{key, 0, 0, false, false, false}; }
KeyPress Function(int n) { return KeyPress{Key::Function, 0, n, false, false, false}; }
KeyPress Character(char c) { return KeyPress{Key::Character, c, 0, false, false, false}; }
KeyPress Shift(KeyPress press) {
  press.shift = true;
  return press;
}
KeyPress Ctrl(KeyPress press) {
  press.ctrl = true;
  return press;
}
KeyPress Alt(KeyPress press) {
  press.alt = true;
  return press;
}

// The expected codes keep fixed offsets within groups. F1 to F10 run 459 to 468. Shift adds 25 to
// a function key (F1 gives 484), Ctrl adds 35 (494) and Alt adds 45 (504). Alt with a digit gives
// 520 for 1 up to 528 for 9, with 0 after 9 at 529. Shift with Alt+3 still gives Alt+3's 522. A
// plain letter or digit gives 0 because it arrives as typed text.
TEST(KeyTranslationTest, KeysGiveTheirDosKeyCodes) {
  struct Case {
    const char* name;
    KeyPress press;
    int code;
  };
  const Case cases[] = {
      {"Enter", Press(Key::Enter), 13},
      {"Esc", Press(Key::Escape), 27},
      {"Backspace", Press(Key::Backspace), 8},
      {"Tab", Press(Key::Tab), 9},
      {"Shift+Tab", Shift(Press(Key::Tab)), 415},
      {"F1", Function(1), 459},
      {"F10", Function(10), 468},
      {"F11", Function(11), 533},
      {"F12", Function(12), 534},
      {"Shift+F1", Shift(Function(1)), 484},
      {"Shift+F10", Shift(Function(10)), 493},
      {"Ctrl+F1", Ctrl(Function(1)), 494},
      {"Ctrl+F10", Ctrl(Function(10)), 503},
      {"Alt+F1", Alt(Function(1)), 504},
      {"Alt+F5", Alt(Function(5)), 508},
      {"Alt+F8", Alt(Function(8)), 511},
      {"Home", Press(Key::Home), 471},
      {"Up", Press(Key::Up), 472},
      {"PgUp", Press(Key::PageUp), 473},
      {"Left", Press(Key::Left), 475},
      {"Right", Press(Key::Right), 477},
      {"End", Press(Key::End), 479},
      {"Down", Press(Key::Down), 480},
      {"PgDn", Press(Key::PageDown), 481},
      {"Ins", Press(Key::Insert), 482},
      {"Del", Press(Key::Delete), 483},
      {"Alt+1", Alt(Character('1')), 520},
      {"Alt+5", Alt(Character('5')), 524},
      {"Alt+9", Alt(Character('9')), 528},
      {"Alt+0", Alt(Character('0')), 529},
      {"Alt+Shift+3", Alt(Shift(Character('3'))), 522},
      {"Alt+Q", Alt(Character('q')), 416},
      {"Ctrl+A", Ctrl(Character('a')), 1},
      {"plain a (comes as text)", Character('a'), 0},
      {"plain 7 (comes as text)", Character('7'), 0},
  };
  // The case name is streamed into the failure message so a wrong entry can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(platform::KeyCodeOf(c.press), c.code) << c.name;
}

// Ctrl+C gives key code 0, so it reaches the program only as a break and never also as a key.
// Without Ctrl, neither c nor Pause is a break.
TEST(KeyTranslationTest, CtrlCAndCtrlBreakAreBreaksNotKeys) {
  EXPECT_TRUE(platform::IsBreakKey(Ctrl(Character('c'))));
  EXPECT_TRUE(platform::IsBreakKey(Ctrl(Press(Key::Pause))));
  EXPECT_EQ(platform::KeyCodeOf(Ctrl(Character('c'))), 0);
  EXPECT_FALSE(platform::IsBreakKey(Character('c')));
  EXPECT_FALSE(platform::IsBreakKey(Press(Key::Pause)));
}

// Printable ASCII passes through unchanged. A character with no code page byte is dropped rather
// than replaced, so the euro case keeps only the x. Invalid UTF-8 drops the lone lead byte and the
// 0xFF and keeps the a between them.
TEST(KeyTranslationTest, TypedTextBecomesCodePage437) {
  EXPECT_EQ(platform::Utf8ToCodePage437("A1,"), "A1,");
  EXPECT_EQ(platform::Utf8ToCodePage437("\xC3\xA9\xC3\xBC\xE2\x88\x9A"), "\x82\x81\xFB");  // é ü √
  EXPECT_EQ(platform::Utf8ToCodePage437(std::string("\xE2\x82\xAC") + "x"), "x");  // no euro sign
  EXPECT_EQ(platform::Utf8ToCodePage437("\xE2\x98\xBA"), "");  // graphic 1 is not typed
  EXPECT_EQ(platform::Utf8ToCodePage437(std::string("\xC3") + "a\xFF"), "a");  // broken UTF-8
}

TEST(KeyTranslationTest, CodePageTableMapsEveryTypedCharacterBack) {
  // Only the bytes 32 to 255 are checked, and 127 is left out.
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    // Mapping each byte to Unicode and back must give the same byte. So no two of the checked
    // bytes may share a Unicode value in the table.
    EXPECT_EQ(platform::UnicodeToCodePage437(platform::kCodePage437ToUnicode[code]), code) << code;
  }
}

}  // namespace
