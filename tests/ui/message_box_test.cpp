/*
 * Drives ShowMessageBox, ShowKeyPopup and RequireHandMode with scripted keys and checks the layout
 * of the box, the button each key sequence answers and that the screen is put back afterwards.
 * SetUp prepares 640x480 geometry, graphics, palette and the screen connections, in that order.
 * Each test calls Keys before opening a box, because the box is only shown while the call runs, so
 * a poll hook copies the current table on its first turn with a table up. Seen then reads objects
 * from that copy by index, which needs a copy to exist; a test opening a second box resets the
 * copy first.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_keyboard.h"
#include "platform/graphics.h"
#include "screens/hand_mode_guard.h"
#include "screens/main_screen.h"
#include "screens/ui_connections.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace ui {
namespace {

using test_keyboard::Fake;
using test_keyboard::UseScript;

// What the box looked like while it waited for its keys.
struct SeenBox {
  std::optional<ScreenTable> table;
};

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    SetScreenGeometry(false);
    gfx::InitGraphics(640, 480);
    SetConsolePalette();
    gfx::ClearDevice();
    screens::ConnectScreensToUi();
  }
  void TearDown() override { test_keyboard::RestorePlatformKeyboard(); }

  // Plays the keys while the box is up and keeps a copy of its table.
  void Keys(const std::string& script) {
    UseScript(script);
    Fake().on_poll = [this] {
      // Only the first turn with a table is kept, so later turns inside the same box leave the
      // copy alone.
      if (!seen_.table && CurrentTable() != nullptr) seen_.table = *CurrentTable();
    };
  }
  ScreenObject& Seen(int16_t index) { return (*seen_.table)[index]; }

  // The table every box in these tests is opened over.
  ScreenTable under_{ScreenObject(1, OBJ_LABEL, 10, 10, 0, 0, 0, "underneath")};
  SeenBox seen_;
};

TEST_F(MessageBoxTest, OneLineOkBoxIsCentred) {
  Keys("Enter\n");
  EXPECT_EQ(ShowMessageBox(under_, "Fout", "Kort", BOX_OK), 1);
  // Width 100 centred on 640 gives (640 - 100) / 2 = 270; the Ok button stands 10 in, at 280, and
  // a one-line body adds 12 to both the box height and the button's y.
  EXPECT_EQ(Seen(0).x, 270);
  EXPECT_EQ(Seen(0).w, 100);
  EXPECT_EQ(Seen(0).h, 130 + 12);
  EXPECT_EQ(Seen(2).x, 280);
  EXPECT_EQ(Seen(2).y, 264 + 12);
  EXPECT_EQ(std::string(Seen(2).text), "Ok");
  EXPECT_EQ(Seen(3).type, OBJ_SPARE_LINE);
  // Object 0 is the frame, 1 the title and 2 the first button; with Ok alone, object 3 has type
  // OBJ_SPARE_LINE.
  EXPECT_EQ(Seen(1).type, OBJ_TITLE);
}

TEST_F(MessageBoxTest, YesNoBoxAndItsRedVariant) {
  Keys("Esc\n");
  // Esc answers 2, the same as "Nee".
  EXPECT_EQ(ShowMessageBox(under_, "Let op", "Vraag", BOX_YES_NO), 2);
  const int centre = Seen(0).x + Seen(0).w / 2;
  EXPECT_EQ(Seen(0).w, 200);
  // In the 200-wide box the two buttons stand 90 pixels left of the centre and 10 pixels right of
  // it.
  EXPECT_EQ(Seen(2).x, centre - 90);
  EXPECT_EQ(Seen(3).x, centre + 10);
  EXPECT_EQ(std::string(Seen(2).text), "Ja");
  EXPECT_EQ(std::string(Seen(3).text), "Nee");

  // Drops the copy of the first box so the hook captures the second one.
  seen_.table.reset();
  Keys("Left\nEnter\n");
  // Adding BOX_RED_TITLE to the kind changes only the title's type; the buttons and their texts
  // stay, and Left from "Nee" reaches "Ja", answer 1.
  EXPECT_EQ(ShowMessageBox(under_, "Let op", "Vraag", BOX_YES_NO + BOX_RED_TITLE), 1);
  EXPECT_EQ(Seen(1).type, OBJ_TITLE_RED);
  EXPECT_EQ(std::string(Seen(3).text), "Nee");
}

// A question starts on "Nee": Enter typed ahead, or pressed without
// reading, changes nothing. Tab, Shift+Tab and the arrows move between the
// two buttons, round.
TEST_F(MessageBoxTest, AQuestionStartsOnNoAndTheKeysMoveBetweenTheButtons) {
  struct Case {
    int16_t kind;
    const char* keys;
    int16_t result;
  };
  // A bare Enter on BOX_OK_CANCEL also gives 2, so it too starts on its second button; BOX_OK has
  // one button, so Tab still answers 1.
  const Case cases[] = {
      {BOX_YES_NO, "Enter\n", 2},
      {BOX_YES_NO, "Tab\nEnter\n", 1},
      {BOX_YES_NO, "Tab\nTab\nEnter\n", 2},
      {BOX_YES_NO, "Shift+Tab\nEnter\n", 1},
      {BOX_YES_NO, "Left\nEnter\n", 1},
      {BOX_YES_NO, "Left\nRight\nEnter\n", 2},
      {BOX_OK, "Tab\nEnter\n", 1},
      {BOX_OK_CANCEL, "Tab\nEsc\n", 2},
      {BOX_OK_CANCEL, "Enter\n", 2},
      {BOX_OK_CANCEL, "Left\nEnter\n", 1},
      {BOX_NO, "Enter\n", 2},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(ShowMessageBox(under_, "t", "b", c.kind), c.result) << c.kind << " " << c.keys;
  }
}

TEST_F(MessageBoxTest, AtMostFiveLinesOfBody) {
  Keys("Enter\n");
  ShowMessageBox(under_, "t", "1\n2\n3\n4\n5\n6", BOX_OK);
  // Body lines start at object 4, so object 8 holds the fifth line and "6" is not shown; each line
  // adds 12, giving 130 + 5 * 12.
  EXPECT_EQ(std::string(Seen(8).text), "5");
  EXPECT_EQ(Seen(8).type, OBJ_LABEL);
  EXPECT_EQ(Seen(0).h, 130 + 60);
}

TEST_F(MessageBoxTest, TheMainScreenUnderneathIsRestored) {
  ScreenTable& main_table = screens::MainScreenTable();
  DrawScreenBackground();
  DrawTable(main_table);
  // Pixels are copied before the box opens so the screen after it closes can be compared byte for
  // byte.
  const std::vector<uint8_t> before = gfx::Screen().pixels();
  Keys("Esc\n");
  ShowMessageBox(main_table, "Fout", "Invoer niet geldig", BOX_OK);
  EXPECT_TRUE(gfx::Screen().pixels() == before);
  // Besides the pixels, the current table must point back at the table the box was opened over.
  EXPECT_EQ(CurrentTable(), &main_table);
}

TEST_F(MessageBoxTest, KeyPopupIsCentredAndPutsThePixelsBack) {
  gfx::SetFillColor(4);
  // A filled bar under the popup makes the check notice a restore that would only clear to
  // background.
  gfx::Bar(200, 90, 450, 160);
  const std::vector<uint8_t> before = gfx::Screen().pixels();
  SetCurrentTable(&under_);
  Keys("x\n");
  // The popup returns the key that closed it; the 20-character text gives a frame 176 wide at x
  // 231.
  EXPECT_EQ(ShowKeyPopup("Code = 1234567890123"), 'x');  // 20 characters
  EXPECT_EQ(Seen(0).w, 176);
  EXPECT_EQ(Seen(0).x, 231);
  EXPECT_TRUE(gfx::Screen().pixels() == before);
  EXPECT_EQ(CurrentTable(), &under_);
}

TEST_F(MessageBoxTest, RequireHandModeGuardsOnlyOutsideHandOperation) {
  // hand_mode is shared state, so each branch sets it and the test sets it back to 0 at the end.
  screens::hand_mode = 0;
  Keys("Enter\n");
  EXPECT_EQ(screens::RequireHandMode(under_), 0);
  ASSERT_TRUE(seen_.table.has_value());
  // Object 4, the first body line, carries the refusal text.
  EXPECT_EQ(std::string(Seen(4).text), "Mag alleen in handbediening");

  screens::hand_mode = 1;
  seen_.table.reset();
  // An empty script: in hand operation no box waits for a key and RequireHandMode returns 1 at
  // once.
  Keys("");
  EXPECT_EQ(screens::RequireHandMode(under_), 1);
  // Holds when no table was seen at all, or when the one seen is not titled "Fout".
  EXPECT_FALSE(seen_.table.has_value() && std::string(Seen(1).text) == "Fout");
  screens::hand_mode = 0;
}

}  // namespace
}  // namespace ui
