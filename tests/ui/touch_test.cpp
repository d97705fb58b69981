// Fingers on the screen read as keys: what a tap on each kind of object
// gives the reader, the pressed look while the finger is down, and the taps
// that give nothing (on no object, or lifted elsewhere).
#include "ui/touch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_keyboard.h"
#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"

namespace ui {
namespace {

using test_keyboard::Fake;
using test_keyboard::UseScript;

constexpr int16_t kHandAuto = 202;
constexpr int16_t kProgramFive = 105;
constexpr int16_t kBucket = 142;

ScreenTable TouchTable() {
  return ScreenTable{
      ScreenObject(kHandAuto, OBJ_BUTTON, 190, 352, 122, 24, KEY_F2, "F2 Hand / Auto"),
      ScreenObject(201, OBJ_BUTTON, 52, 352, 122, 24, KEY_F1, "F1 Help"),
      ScreenObject(kProgramFive, OBJ_BUTTON, 310, 173, 110, 20, KEY_ALT_1 + 4, "15"),
      ScreenObject(kBucket, OBJ_BUTTON, 70, 73, 60, 20, 0, "   1"),
      ScreenObject(184, OBJ_LABEL, 310, 316, 0, 0, 0, "(PgUp en PgDown voor meer programma's)"),
      ScreenObject(0, OBJ_TOUCH_AREA, 462, 310, 152, 20, KEY_PGDN),
      ScreenObject(209, OBJ_BUTTON_GREY, 52, 396, 122, 24, KEY_F9, "F9 Lossen A"),
  };
}

class TouchTest : public testing::Test {
 protected:
  void Screen(bool large) {
    SetScreenGeometry(large);
    gfx::InitGraphics(large ? 800 : 640, large ? 600 : 480);
    SetConsolePalette();
    gfx::ClearDevice();
    table_ = TouchTable();
    DrawTable(table_);
  }
  void SetUp() override {
    // Program buttons show their program's number first, as the screens'
    // source writes it; this one puts the button on page 2.
    source_before_ = ProgramButtons();
    SetProgramButtonSource([](ScreenTable&, const ScreenObject& button) {
      return ProgramButtonText{"1" + std::to_string(button.key - KEY_ALT_1 + 1) + " 1,250 kg", "Kaas"};
    });
    Screen(false);
  }
  void TearDown() override {
    SetProgramButtonSource(source_before_);
    test_keyboard::RestorePlatformKeyboard();
  }

  ProgramButtonSource source_before_;
  ScreenTable table_ = TouchTable();
};

// Each tap ends with Enter: a tap that gives nothing lets Enter come first.
TEST_F(TouchTest, ATapGivesTheKeyOfWhatItHits) {
  const struct {
    const char* name;
    bool large;
    const char* script;
    int16_t key;
  } cases[] = {
      {"an F-key button", false, "tap 250 364\nEnter\n", KEY_F2},
      {"its edge", false, "tap 190 376\nEnter\n", KEY_F2},
      {"the same button on the large screen", true, "tap 300 450\nEnter\n", KEY_F2},
      {"the small screen's place on the large one", true, "tap 250 364\nEnter\n", KEY_ENTER},
      {"a touch area", false, "tap 500 320\nEnter\n", KEY_PGDN},
      {"a label", false, "tap 320 318\nEnter\n", KEY_ENTER},
      {"the background", false, "tap 5 5\nEnter\n", KEY_ENTER},
      {"a button that cannot be chosen", false, "tap 100 400\nEnter\n", KEY_ENTER},
      {"a finger dragged off the button", false, "press 250 364\nrelease 250 390\nEnter\n", KEY_ENTER},
      {"a finger dragged onto another button", false, "press 250 364\nrelease 100 364\nEnter\n", KEY_ENTER},
      {"a finger lifted without going down", false, "release 250 364\nEnter\n", KEY_ENTER},
      {"a finger lifted in the corner", false, "press 250 364\nrelease 0 0\nEnter\n", KEY_ENTER},
      {"a finger dragged off and back", false, "press 250 364\nmove 250 390\nmove 200 364\nrelease 200 364\nEnter\n",
       KEY_F2},
      {"a finger dragged off, lifted off", false, "press 250 364\nmove 250 390\nrelease 250 390\nEnter\n", KEY_ENTER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen(c.large);
    UseScript(c.script);
    EXPECT_EQ(ReadKey(0), c.key);
  }
}

TEST_F(TouchTest, AProgramButtonIsTheAltPairOfTheNumberItShows) {
  UseScript("tap 365 183\n");
  EXPECT_EQ(ReadKey(0), KEY_ALT_PAIR);
  EXPECT_EQ(AltNumber(), 15);
}

TEST_F(TouchTest, AButtonWithoutAKeyIsTheTappedObjectOfItsTable) {
  UseScript("tap 100 83\n");
  EXPECT_EQ(ReadKey(0), KEY_TAP);
  EXPECT_EQ(TappedIndex(table_), FindIndex(table_, kBucket));
  const ScreenTable other = TouchTable();
  EXPECT_EQ(TappedIndex(other), -1);
  // A key forgets the tap.
  UseScript("Enter\n");
  EXPECT_EQ(ReadKey(0), KEY_ENTER);
  EXPECT_EQ(TappedIndex(table_), -1);
}

// Dragged off its button the finger lets the button up; back on it, the
// button shows pressed again.
TEST_F(TouchTest, AButtonShowsPressedOnlyWhileTheFingerIsOnIt) {
  UseScript("press 250 364\nwait 20\nmove 250 420\nwait 20\nmove 300 360\nwait 20\nrelease 300 360\n");
  const ScreenObject& button = FindObject(table_, kHandAuto);
  std::vector<bool> seen;
  Fake().on_poll = [&] {
    if (seen.empty() || seen.back() != FingerIsOn(button)) seen.push_back(FingerIsOn(button));
  };
  EXPECT_EQ(ReadKey(0), KEY_F2);
  Fake().on_poll = nullptr;
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true})) << "up before the press, then on, off, on";
  EXPECT_FALSE(FingerIsOn(button));
}

TEST_F(TouchTest, APopUpThatAsksForAnyKeyGoesByATapAnywhere) {
  UseScript("tap 5 5\n");
  EXPECT_EQ(ShowKeyPopup("Code = 7"), KEY_ESC);
  EXPECT_EQ(CurrentTable(), &table_);
}

// While the finger is down the button is drawn turned over: pressed when it
// was up, up when the screen shows it pressed (hand operation on). The
// screen's own look (the highlight) is never touched; lifted, the button is
// drawn as before.
TEST_F(TouchTest, AButtonIsDrawnTurnedOverWhileTheFingerIsOnIt) {
  constexpr int kGreen = 2;  // a pressed button's face
  constexpr int kFaceX = 300;
  constexpr int kFaceY = 372;
  for (const int16_t highlight : {int16_t{0}, int16_t{2}}) {
    SCOPED_TRACE(highlight);
    for (const char* script : {"press 250 364\nwait 50\nrelease 250 364\n",
                               "press 250 364\nwait 50\nrelease 5 5\nEnter\n"}) {
      SCOPED_TRACE(script);
      ScreenObject& button = FindObject(table_, kHandAuto);
      button.highlight = highlight;
      RedrawTable(table_);
      const uint8_t face_before = gfx::Screen().pixel(kFaceX, kFaceY);
      EXPECT_EQ(face_before == kGreen, highlight == 2);
      UseScript(script);
      std::vector<uint8_t> faces_held;
      Fake().on_poll = [&] {
        if (FingerIsOn(button)) faces_held.push_back(gfx::Screen().pixel(kFaceX, kFaceY));
        EXPECT_EQ(button.highlight, highlight);
      };
      ReadKey(0);
      Fake().on_poll = nullptr;
      ASSERT_FALSE(faces_held.empty());
      for (const uint8_t face : faces_held) EXPECT_EQ(face == kGreen, highlight != 2);
      EXPECT_FALSE(FingerIsOn(button));
      EXPECT_EQ(gfx::Screen().pixel(kFaceX, kFaceY), face_before);
    }
  }
}

}  // namespace
}  // namespace ui
