#include "ui/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_keyboard.h"
#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/keypad.h"
#include "ui/message_box.h"
#include "ui/render.h"

namespace ui {
namespace {

using test_keyboard::Fake;
using test_keyboard::UseScript;

constexpr int16_t kFirst = 10;   // 1 to 100
constexpr int16_t kSecond = 11;  // 1 to 100, and never 13 by the form's own check
constexpr int16_t kBox = 12;     // a check box

// What a run of the form did.
struct FormRun {
  int16_t left_with = KEY_NONE;
  int16_t focused_id = -1;
  int16_t cursor = -1;
  int boxes = 0;           // "Invoer niet geldig" boxes shown
  int saved = 0;           // F2 (checked first) acted
  int applied = 0;         // F4 (not checked) acted
  std::vector<int16_t> left;     // fields left with a valid value, by id
  std::vector<int16_t> changed;  // fields changed by typing, by id
};

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    SetScreenGeometry(false);
    gfx::InitGraphics(640, 480);
    SetConsolePalette();
    gfx::ClearDevice();
  }
  void TearDown() override { test_keyboard::RestorePlatformKeyboard(); }

  // The form as a screen opens it, run with the keys until a key leaves.
  FormRun RunWith(const std::string& script, bool fields_open = true) {
    table_ = std::make_unique<ScreenTable>(std::initializer_list<ScreenObject>{
        ScreenObject(1, OBJ_LABEL, 10, 10, 0, 0, 0, "caption"),
        ScreenObject(kFirst, OBJ_EDIT, 100, 100, 65, 20, 0, "50").Format("###").Check(ValidateIntRange, 1, 100),
        ScreenObject(kSecond, OBJ_EDIT, 100, 130, 65, 20, 0, "20").Format("###").Check(ValidateIntRange, 1, 100),
        ScreenObject(kBox, OBJ_CHECK, 100, 160),
    });
    ScreenTable& table = *table_;
    EditState edit;
    FocusFirstField(table, edit);
    DrawTable(table);

    FormRun run;
    UseScript(script);
    bool box_up = false;
    Fake().on_poll = [&] {
      const bool up = CurrentTable() != &table && CurrentTable() != nullptr;
      if (up && !box_up) {
        for (const ScreenObject& object : *CurrentTable())
          if (TextOf(object) == "Invoer niet geldig") ++run.boxes;
      }
      box_up = up;
    };
    Form form(table, edit);
    form.keys = {
        {KEY_F2, FieldFirst::Checked,
         [&] {
           ++run.saved;
           return FormStep::Leave;
         }},
        {KEY_F4, FieldFirst::AsItStands,
         [&] {
           ++run.applied;
           return FormStep::Stay;
         }},
        {KEY_ESC, FieldFirst::AsItStands, [] { return FormStep::Leave; }},
        {KEY_F1, FieldFirst::AsItStands, nullptr},
    };
    form.fields_open = [fields_open] { return fields_open; };
    form.field_check = [&table](int16_t index) {
      if (table[index].id != kSecond || TextOf(table[index]) != "13") return true;
      ShowMessageBox(table, "Fout", "Invoer niet geldig", BOX_OK);
      return false;
    };
    form.field_left = [&](int16_t index) { run.left.push_back(table[index].id); };
    form.field_changed = [&](int16_t index) { run.changed.push_back(table[index].id); };
    run.left_with = RunForm(form);
    run.focused_id = edit.focused >= 0 ? table[edit.focused].id : int16_t{-1};
    run.cursor = edit.cursor;
    Fake().on_poll = nullptr;
    return run;
  }
  std::string Text(int16_t id) { return std::string(TextOf(FindObject(*table_, id))); }

  std::unique_ptr<ScreenTable> table_;
};

// The one rule of every form: the cursor leaves a field by Up, Down, Enter
// or a key that acts on the form only with a value that passes the field's
// validator and then the form's own check; otherwise the box is shown (Enter
// closes it) and the field keeps the cursor at its start. Keys that give the
// form up check nothing.
// A finger on a check box puts the cursor on it and flips it, as a typed
// character does; a second tap flips it back.
TEST_F(FormTest, ATapOnACheckBoxFlipsIt) {
  const struct {
    const char* keys;
    std::vector<int16_t> changed;
    int16_t flag;
  } cases[] = {
      {"tap 108 170\nEsc\n", {kBox}, 1},
      {"tap 108 170\ntap 108 170\nEsc\n", {kBox, kBox}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const FormRun run = RunWith(c.keys);
    EXPECT_EQ(run.focused_id, kBox);
    EXPECT_EQ(run.changed, c.changed);
    EXPECT_EQ(run.left, std::vector<int16_t>{kFirst});
    EXPECT_EQ(FindObject(*table_, kBox).flag, c.flag);
  }
}

// A finger on a number field opens the keypad beside it (for the first
// field, at 173, 50, level with the field's middle: buttons 44 apart from
// 179, 56). Its keys type as the
// keyboard's do, its Enter moves the cursor on by the rule of every form and
// the keypad with it; its Esc closes it alone. Closed, the screen under it
// is as it was.
TEST_F(FormTest, TheKeypadTypesIntoTheNumberFieldAFingerChose) {
  const struct {
    const char* name;
    const char* by_finger;
    const char* by_keyboard;  // the same keys typed
    const char* first;
  } cases[] = {
      {"2, 7 and Enter", "tap 130 110\ntap 243 124\ntap 199 68\ntap 331 152\nEsc\n", "type 27\nEnter\nEsc\n",
       "27"},
      {"Right, Backspace and 3", "tap 130 110\ntap 331 124\ntap 331 68\ntap 287 124\nEsc\n",
       "Right\nBackspace\ntype 3\nEsc\n", "3"},
      {"Right, Left and 9", "tap 130 110\ntap 331 124\ntap 331 96\ntap 287 68\nEsc\n", "Right\nLeft\ntype 9\nEsc\n",
       "90"},
      {"Enter on a value refused", "tap 130 110\ntap 199 152\ntap 199 152\ntap 331 152\nEnter\nEsc\n",
       "type 00\nEnter\nEnter\nEsc\n", "00"},
      {"the keypad's Esc, then a tap where it was", "tap 130 110\ntap 287 152\ntap 199 68\nEsc\n", "Esc\n", "50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FormRun typed = RunWith(c.by_keyboard);
    const FormRun run = RunWith(c.by_finger);
    EXPECT_EQ(Text(kFirst), c.first);
    EXPECT_EQ(run.focused_id, typed.focused_id);
    EXPECT_EQ(run.changed, typed.changed);
    EXPECT_EQ(run.left, typed.left);
    EXPECT_EQ(run.boxes, typed.boxes);
    EXPECT_FALSE(KeypadOpen()) << "the form is left";
    // Where the keypad was, the screen is what the table draws.
    std::vector<uint8_t> shown;
    for (int y = 44; y < 176; ++y)
      for (int x = 170; x < 404; ++x) shown.push_back(gfx::Screen().pixel(x, y));
    RedrawTable(*table_);
    std::vector<uint8_t> drawn;
    for (int y = 44; y < 176; ++y)
      for (int x = 170; x < 404; ++x) drawn.push_back(gfx::Screen().pixel(x, y));
    EXPECT_EQ(shown, drawn);
  }
}

TEST_F(FormTest, AFieldIsLeftOnlyWithAValidValue) {
  struct Case {
    const char* name;
    const char* keys;
    int16_t focused_id;
    int boxes;
    int saved;
    int applied;
  };
  const Case cases[] = {
      {"Down from a valid field", "Down\nEsc\n", kSecond, 0, 0, 0},
      {"Enter from a valid field", "Enter\nEsc\n", kSecond, 0, 0, 0},
      {"Up from a valid field, round to the last", "Up\nEsc\n", kBox, 0, 0, 0},
      {"Up out of an invalid value", "type 0\nUp\nEnter\nEsc\n", kFirst, 1, 0, 0},
      {"Down out of an invalid value", "type 0\nDown\nEnter\nEsc\n", kFirst, 1, 0, 0},
      {"Enter out of an invalid value", "type 0\nEnter\nEnter\nEsc\n", kFirst, 1, 0, 0},
      {"a key that acts on the form, from an invalid value", "type 0\nF2\nEnter\nEsc\n", kFirst, 1, 0, 0},
      {"the same key from a valid value", "type 7\nF2\n", kFirst, 0, 1, 0},
      {"a key that does not touch the field", "type 0\nF4\nEsc\n", kFirst, 0, 0, 1},
      {"the form's own check after the validator", "Down\ntype 13\nUp\nEnter\nEsc\n", kSecond, 1, 0, 0},
      {"a value put right is left", "type 0\nUp\nEnter\ntype 9\nUp\nEsc\n", kBox, 1, 0, 0},
      // A finger on a field moves the cursor there by the same rule; the box
      // closes by a finger on its Ok as by Enter.
      {"a tap on another field", "tap 130 140\nEsc\n", kSecond, 0, 0, 0},
      {"a tap on the field that has the cursor", "tap 130 110\nEsc\n", kFirst, 0, 0, 0},
      {"a tap out of an invalid value", "type 0\ntap 130 140\nEnter\nEsc\n", kFirst, 1, 0, 0},
      {"a tap out of an invalid value, the box closed by a tap", "type 0\ntap 130 140\ntap 320 292\nEsc\n", kFirst,
       1, 0, 0},
      {"a tap on nothing", "tap 300 300\nEsc\n", kFirst, 0, 0, 0},
      {"a finger lifted off the field", "press 130 140\nrelease 300 140\nEsc\n", kFirst, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormRun run = RunWith(c.keys);
    EXPECT_EQ(run.focused_id, c.focused_id);
    EXPECT_EQ(run.boxes, c.boxes);
    EXPECT_EQ(run.saved, c.saved);
    EXPECT_EQ(run.applied, c.applied);
    if (c.boxes > 0 && run.focused_id != kBox) {
      EXPECT_EQ(run.cursor, 0) << "the cursor goes back to the start";
    }
  }
}

TEST_F(FormTest, TellsTheScreenWhichFieldWasLeftAndWhichChanged) {
  const FormRun run = RunWith("type 7\nDown\nLeft\nDown\ntype x\nUp\nF1\nEsc\n");
  EXPECT_EQ(run.left_with, KEY_ESC);
  EXPECT_EQ(run.left, (std::vector<int16_t>{kFirst, kSecond, kBox}));
  // "7" over "50", then a key on the check box ticks it; Left changes nothing.
  EXPECT_EQ(run.changed, (std::vector<int16_t>{kFirst, kBox}));
  EXPECT_EQ(Text(kFirst), "70");
  EXPECT_EQ(GetObjectFlag(*table_, kBox), 1);
  EXPECT_EQ(run.focused_id, kSecond);
}

// While the fields hold no values to work with, the cursor does not move,
// typing is refused, and a key that acts on the form is not held up by a
// check of what the field shows.
TEST_F(FormTest, ClosedFieldsNeitherMoveNorTakeKeys) {
  const FormRun run = RunWith("type 0\nDown\nUp\nF2\n", false);
  EXPECT_EQ(run.focused_id, kFirst);
  EXPECT_EQ(Text(kFirst), "50");
  EXPECT_TRUE(run.changed.empty());
  EXPECT_TRUE(run.left.empty());
  EXPECT_EQ(run.boxes, 0);
  EXPECT_EQ(run.saved, 1);
}

}  // namespace
}  // namespace ui
