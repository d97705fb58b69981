#include "ui/field_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace ui {
namespace {

class FieldEditTest : public testing::Test {
 protected:
  void SetUp() override {
    SetScreenGeometry(false);
    gfx::InitGraphics(640, 480);
    SetConsolePalette();
    gfx::ClearDevice();
  }

  // A table with one field of the mask, focused as a screen does on entry.
  void UseField(const char* mask, const char* text = "") {
    table_ = std::make_unique<ScreenTable>(std::initializer_list<ScreenObject>{
        ScreenObject(1, OBJ_LABEL, 10, 10, 0, 0, 0, "caption"),
        ScreenObject(2, OBJ_EDIT, 100, 100, 120, 20, 0, text).Format(mask),
        ScreenObject(3, OBJ_CHECK, 100, 140),
        ScreenObject(4, OBJ_SIGN, 100, 180, 38, 20),
    });
    FocusFirstField(*table_, state_);
    DrawTable(*table_);
  }
  void Type(const std::string& keys) {
    for (char c : keys) FieldType(*table_, state_, static_cast<int16_t>(static_cast<unsigned char>(c)));
  }
  std::string Text() { return std::string(TextOf((*table_)[1])); }

  std::unique_ptr<ScreenTable> table_;
  EditState state_;
};

TEST_F(FieldEditTest, TypingUnderMasks) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* text;
    int16_t cursor;
  };
  const Case cases[] = {
      {"#####", "12", "12", 2},
      {"#####", "1a2", "12", 2},       // a letter is refused at a digit place
      {"##,###", "1a", "1", 1},        // also when the mask has a separator
      {"##,###", "1,", " 1,", 3},      // the separator jump moves what was typed
      {"##,###", "12", "12,", 3},      // the separator place fills itself in
      {"##,###", "12,5", "12,5", 4},   // a separator already behind the cursor is swallowed
      {"##,###", "12345678", "12,345", 6},  // typing past the end is refused
      {"#,##", "x", "", 0},
      {"*****", "ab1", "ab1", 3},      // masked positions take anything
      {"aaaa", "Ab c", "Ab c", 4},
      {"##", "1 ", "1 ", 2},           // spaces are digits' equals
  };
  for (const Case& c : cases) {
    UseField(c.mask);
    Type(c.typed);
    EXPECT_EQ(Text(), c.text) << c.mask << " typed " << c.typed;
    EXPECT_EQ(state_.cursor, c.cursor) << c.mask << " typed " << c.typed;
  }
}

// Keys that are commands of the screens, not typing.
const int16_t kKeysThatDoNotType[] = {KEY_NONE, 1, 7, KEY_BACKSPACE, KEY_TAB, KEY_ENTER, KEY_ESC, 127,
                                      KEY_F1, KEY_F2, KEY_F7, KEY_F10, KEY_HOME, KEY_INSERT, KEY_CTRL_F1,
                                      KEY_ALT_1, KEY_ALT_0, KEY_F11, KEY_F12, KEY_ALT_PAIR};

TEST_F(FieldEditTest, ControlAndExtendedKeysAreRefusedByFieldsAndToggles) {
  UseField("aaaaa", "12");
  for (int focused = 1; focused <= 3; ++focused) {  // the field, the check box, the sign toggle
    SCOPED_TRACE(focused);
    for (int16_t key : kKeysThatDoNotType) {
      EXPECT_EQ(FieldType(*table_, state_, key), 0) << key;
      EXPECT_EQ(Text(), "12") << key;
      EXPECT_EQ((*table_)[2].flag, 0) << key;
      EXPECT_EQ((*table_)[3].flag, 0) << key;
      EXPECT_EQ(state_.cursor, 0) << key;
    }
    FocusNextField(*table_, state_);
  }
}

TEST_F(FieldEditTest, BackspaceDeleteAndCursorMovesAtTheEnds) {
  UseField("#####", "123");
  FieldBackspace(*table_, state_);  // cursor at 0: nothing
  EXPECT_EQ(Text(), "123");
  FieldDelete(*table_, state_);
  EXPECT_EQ(Text(), "23");
  FieldRight(*table_, state_);
  FieldRight(*table_, state_);
  FieldRight(*table_, state_);  // at the end: nothing more
  EXPECT_EQ(state_.cursor, 2);
  FieldDelete(*table_, state_);  // at the end: nothing
  EXPECT_EQ(Text(), "23");
  FieldBackspace(*table_, state_);
  EXPECT_EQ(Text(), "2");
  EXPECT_EQ(state_.cursor, 1);
  FieldLeft(*table_, state_);
  FieldLeft(*table_, state_);
  EXPECT_EQ(state_.cursor, 0);
  Type("9");
  EXPECT_EQ(Text(), "9");  // typing over the character at the cursor
}

TEST_F(FieldEditTest, TypedCellsAreWhiteOnBlueAndMaskedCellsShowStars) {
  auto field_pixels = [] {
    std::vector<uint8_t> pixels;
    for (int y = 100; y <= 120; ++y)
      for (int x = 100; x <= 220; ++x) pixels.push_back(gfx::Screen().pixel(x, y));
    return pixels;
  };
  UseField("*****");
  Type("ab");
  // Cells 0 and 1 (x from 106, characters on row 107): white on blue.
  int white = 0;
  int blue = 0;
  for (int y = 107; y < 115; ++y) {
    for (int x = 106; x < 122; ++x) {
      white += gfx::Screen().pixel(x, y) == 7;
      blue += gfx::Screen().pixel(x, y) == 1;
    }
  }
  EXPECT_GT(white, 8);
  EXPECT_GT(blue, 40);
  const std::vector<uint8_t> masked = field_pixels();
  UseField("aaaaa");
  Type("**");
  EXPECT_EQ(field_pixels(), masked);
}

TEST_F(FieldEditTest, FocusMovesOverTogglesAndTheyToggleOnAnyTypedCharacter) {
  UseField("#####", "1");
  EXPECT_EQ(state_.focused, 1);
  EXPECT_EQ((*table_)[1].highlight, 2);
  FocusNextField(*table_, state_);
  EXPECT_EQ(state_.focused, 2);
  EXPECT_EQ((*table_)[1].highlight, 0);
  EXPECT_EQ(FieldType(*table_, state_, 'x'), 1);
  EXPECT_EQ((*table_)[2].flag, 1);
  FieldType(*table_, state_, ' ');
  EXPECT_EQ((*table_)[2].flag, 0);
  FocusNextField(*table_, state_);
  FieldType(*table_, state_, '-');
  EXPECT_EQ((*table_)[3].flag, 1);
  EXPECT_EQ(std::string(TextOf((*table_)[3])), "- +");
  FocusNextField(*table_, state_);  // wraps to the first field
  EXPECT_EQ(state_.focused, 1);
  FocusPrevField(*table_, state_);
  EXPECT_EQ(state_.focused, 3);
}

TEST_F(FieldEditTest, KeepOrderCouplesTwoFields) {
  table_ = std::make_unique<ScreenTable>(std::initializer_list<ScreenObject>{
      ScreenObject(135, OBJ_EDIT, 10, 10, 65, 20, 0, "50"),
      ScreenObject(136, OBJ_EDIT, 10, 40, 65, 20, 0, "40"),
  });
  KeepOrderInt(*table_, 135, '>', 136);
  EXPECT_EQ(std::string(TextOf((*table_)[1])), "50");
  SetObjectText(*table_, 135, "30");
  KeepOrderInt(*table_, 135, '>', 136);
  EXPECT_EQ(std::string(TextOf((*table_)[1])), "50");
  KeepOrderInt(*table_, 136, '<', 135);
  EXPECT_EQ(std::string(TextOf((*table_)[0])), "30");
  SetObjectText(*table_, 135, "1,5");
  SetObjectText(*table_, 136, "0,5");
  KeepOrderFloat(*table_, 135, '>', 136);
  EXPECT_EQ(std::string(TextOf((*table_)[1])), "1,5");
}

}  // namespace
}  // namespace ui
