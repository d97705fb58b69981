#include "screens/test_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "link/bucket_screen_values.h"
#include "link/command_queue.h"
#include "link/protocol_constants.h"
#include "link/status_poll.h"
#include "screens/bucket_rows.h"
#include "screens/bucket_screen_presenter.h"
#include "screens/overweight_statistics_screen.h"
#include "formats/machine_config.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "screens/hand_mode_guard.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/touch.h"
#include "users/permission.h"

namespace screens {

using namespace ui;

namespace {

constexpr BucketRowLook kLook{198, 199, "Gewicht:", 40, true};

constexpr int16_t kTestValueNumber = 125;
constexpr int16_t kTestValueName = 126;
constexpr int16_t kFlapButton = 203;
constexpr int16_t kContinueAButton = 211;
constexpr int16_t kContinueBButton = 212;
// For a finger: the halves of the test value's line choose the value before
// and the value after (with TestInfo), as Alt and digits choose one.
constexpr int16_t kPreviousValueArea = 127;
constexpr int16_t kNextValueArea = 128;

// The internal values the unit can report per bucket in place of the weight
// (unit item 9): their names, which a language may replace, and whether each
// is a weight, which pound mode converts.
constexpr std::array<const char*, kTestValueNameSlots> kTestValueDefaults = {
    "Istgewicht (ALT 0-9)", "Sollgewicht", "Living tijd", "Living gewicht", "DAC nulpunt", "DAC gain",
    "Vtarra",               "Status",      "IJkwaarde",   "Exact tijden",   "Delta gewicht", "Delta trillen [px]",
    "",                     "",            "",            "",
};
constexpr std::array<bool, 12> kTestValueIsWeight = {true,  true,  false, true, false, false,
                                                     true,  false, true,  false, true, false};
// Entries of 50 bytes: 49 characters and the terminator.
constexpr std::size_t kTestValueNameMax = 49;

std::array<std::string, kTestValueNameSlots>& TestValueNames() {
  static std::array<std::string, kTestValueNameSlots> names = [] {
    std::array<std::string, kTestValueNameSlots> initial;
    for (std::size_t i = 0; i < initial.size(); ++i) initial[i] = kTestValueDefaults[i];
    return initial;
  }();
  return names;
}

constexpr uint8_t kItemTestValue = 9;
constexpr int kLastTestValue = static_cast<int>(kTestValueIsWeight.size()) - 1;

// Groups of the switch commands (13 on, 14 off) with the bucket as item.
constexpr uint8_t kGroupBucketOn = 0;
constexpr uint8_t kGroupValueView = 1;
constexpr uint8_t kItemConverterCounts = 3;
constexpr uint8_t kGroupTare = 4;
constexpr uint8_t kGroupDischarge = 8;
// Group 10: the outputs. Items 0 and 1 run the discharge of lane A / B
// continuously, 2 turns the A/B flap, 3 and 4 give one discharge.
constexpr uint8_t kGroupOutputs = 10;
constexpr uint8_t kContinueA = 0;
constexpr uint8_t kContinueB = 1;
constexpr uint8_t kFlap = 2;
constexpr uint8_t kDischargeA = 3;
constexpr uint8_t kDischargeB = 4;
// Actions (command 7): all buckets on and off, and the two actions of
// Alt+F7 and Alt+F8, which have no button on the screen.
constexpr uint8_t kActionAllBucketsOn = 14;
constexpr uint8_t kActionAllBucketsOff = 15;
constexpr uint8_t kActionOfAltF7 = 16;
constexpr uint8_t kActionOfAltF8 = 13;

int16_t cursor = -1;
// The test value the unit reports now, as the screen shows it.
int test_value = 0;

ScreenTable& Table() { return TestTable(); }

uint8_t BucketByte() { return static_cast<uint8_t>(SelectedBucket() - 1); }

bool Pressed(int16_t id) { return FindObject(Table(), id).highlight == 2; }

void SetLook(ScreenObject& button, int16_t highlight) {
  if (button.highlight == highlight) return;
  button.highlight = highlight;
  button.redraw = 1;
}

// Until the unit's next page 1 says otherwise, the buttons show the buckets
// as just switched.
void ShowCursorBucket(int16_t highlight) {
  if (cursor < 0) return;
  SetLook(Table()[cursor], highlight);
  DrawTable(Table());
}

void ShowAllBuckets(int16_t highlight) {
  for (ScreenObject& object : Table())
    if (object.type == OBJ_BUTTON && object.id == kBucketButtonId) SetLook(object, highlight);
  DrawTable(Table());
}

// Flap and continue outputs toggle: the buttons show what the unit reports.
// Continuing one lane first stops the other.
void ToggleFlap() {
  if (Pressed(kFlapButton)) {
    unit_link::QueueClear(kGroupOutputs, kFlap);
  } else {
    unit_link::QueueSet(kGroupOutputs, kFlap);
  }
}

void ToggleContinue(int16_t button, uint8_t lane, uint8_t other_lane) {
  if (Pressed(button)) {
    unit_link::QueueClear(kGroupOutputs, lane);
    return;
  }
  unit_link::QueueClear(kGroupOutputs, other_lane);
  unit_link::QueueSet(kGroupOutputs, lane);
}

void SwitchBucketOn() {
  unit_link::QueueSet(kGroupBucketOn, BucketByte());
  ShowCursorBucket(2);
}

void SwitchBucketOff() {
  unit_link::QueueClear(kGroupBucketOn, BucketByte());
  ShowCursorBucket(0);
}

void SwitchAllOn() {
  unit_link::QueueCommand(protocol::kCmdAction, kActionAllBucketsOn);
  ShowAllBuckets(2);
}

void SwitchAllOff() {
  unit_link::QueueCommand(protocol::kCmdAction, kActionAllBucketsOff);
  ShowAllBuckets(0);
}

// The keys that move the machine, each only in hand operation. F5 to F8
// show their button pressed while the command goes out.
struct Action {
  int16_t key;
  int16_t pressed_button;  // 0: none
  void (*run)();
};
const Action kActions[] = {
    {KEY_F3, 0, ToggleFlap},
    {KEY_F5, 205, SwitchBucketOn},
    {KEY_F6, 206, SwitchBucketOff},
    {KEY_F7, 207, [] { unit_link::QueueSet(kGroupDischarge, BucketByte()); }},
    {KEY_F8, 208, [] { unit_link::QueueSet(kGroupTare, BucketByte()); }},
    {KEY_F9, 0, [] { unit_link::QueueSet(kGroupOutputs, kDischargeA); }},
    {KEY_F10, 0, [] { unit_link::QueueSet(kGroupOutputs, kDischargeB); }},
    {KEY_F11, 0, [] { ToggleContinue(kContinueAButton, kContinueA, kContinueB); }},
    {KEY_F12, 0, [] { ToggleContinue(kContinueBButton, kContinueB, kContinueA); }},
    {KEY_ALT_F5, 0, SwitchAllOn},
    {KEY_ALT_F6, 0, SwitchAllOff},
    {KEY_ALT_F7, 0, [] { unit_link::QueueCommand(protocol::kCmdAction, kActionOfAltF7); }},
    {KEY_ALT_F8, 0, [] { unit_link::QueueCommand(protocol::kCmdAction, kActionOfAltF8); }},
};

// 1 when the key was one of the machine's actions (carried out or refused).
bool RunAction(int16_t key) {
  for (const Action& action : kActions) {
    if (action.key != key) continue;
    if (!users::Permitted(users::Action::CalibrationTest)) return true;
    if (RequireHandMode(Table()) == 0) return true;
    if (action.pressed_button != 0) PressButton(Table(), action.pressed_button, 2);
    action.run();
    if (action.pressed_button != 0) PressButton(Table(), action.pressed_button, 0);
    return true;
  }
  return false;
}

// Tells the unit which value to report per bucket; the screen shows the
// choice only once the unit has executed it.
void SelectTestValue(int value) {
  const std::string& name = TestValueNames()[static_cast<std::size_t>(value)];
  if (unit_link::WriteUnitValue(kItemTestValue, static_cast<int16_t>(value)) == 0) {
    ShowValueNotWritten(Table(), name);
    return;
  }
  test_value = value;
  SetTestValueIsWeight(kTestValueIsWeight[static_cast<std::size_t>(value)]);
  SetObjectInt(Table(), kTestValueNumber, static_cast<int16_t>(value));
  SetObjectText(Table(), kTestValueName, name);
  DrawTable(Table());
}

bool TestInfo() { return formats::machine_config.TestInfo != 0; }

// Alt + one digit: test value 0..9 (Alt+0 is 0). Without TestInfo the
// buckets always show their weight.
void SelectByDigit(int16_t key) {
  if (!TestInfo()) {
    SetTestValueIsWeight(true);
    return;
  }
  SelectTestValue(key == KEY_ALT_0 ? 0 : key - KEY_ALT_1 + 1);
}

// Alt + two digits: test values 10 and 11, higher numbers meaning the last.
void SelectByNumber() {
  if (TestInfo()) SelectTestValue(std::min<int>(AltNumber(), kLastTestValue));
}

// A finger on a half of the test value's line: the value before or after
// the one shown, round from the last to the first.
void SelectByFinger(int16_t tapped) {
  if (!TestInfo() || tapped < 0) return;
  const int16_t id = Table()[tapped].id;
  if (id != kPreviousValueArea && id != kNextValueArea) return;
  const int count = kLastTestValue + 1;
  SelectTestValue((test_value + (id == kNextValueArea ? 1 : count - 1)) % count);
}

ScreenTable BuildTestTable() {
  return BucketScreenTable(kLook, {
      ScreenObject(kTestValueNumber, OBJ_LABEL, 30, 317, 0, 0, 0, "0"),
      ScreenObject(kTestValueName, OBJ_LABEL, 60, 317, 0, 0, 0, "Istgewicht  (ALT 0-9)"),
      ScreenObject(kPreviousValueArea, OBJ_TOUCH_AREA, 26, 314, 150, 18),
      ScreenObject(kNextValueArea, OBJ_TOUCH_AREA, 176, 314, 150, 18),
      ScreenObject(201, OBJ_BUTTON, 52, 338, 122, 24, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 190, 338, 122, 24, KEY_F2, "F2 Ok"),
      ScreenObject(kFlapButton, OBJ_BUTTON, 328, 338, 122, 24, KEY_F3, "F3 Flap A/B"),
      ScreenObject(204, OBJ_BUTTON, 466, 338, 122, 24, KEY_F4, "F4 Statistiek"),
      ScreenObject(205, OBJ_BUTTON, 52, 367, 122, 24, KEY_F5, "F5 Aan"),
      ScreenObject(206, OBJ_BUTTON, 190, 367, 122, 24, KEY_F6, "F6 Uit"),
      ScreenObject(207, OBJ_BUTTON, 328, 367, 122, 24, KEY_F7, "F7 Lossen"),
      ScreenObject(208, OBJ_BUTTON, 466, 367, 122, 24, KEY_F8, "F8 Tarreren"),
      ScreenObject(209, OBJ_BUTTON, 52, 396, 122, 24, KEY_F9, "F9 Lossen A"),
      ScreenObject(210, OBJ_BUTTON, 190, 396, 122, 24, KEY_F10, "F10 Lossen B"),
      ScreenObject(kContinueAButton, OBJ_BUTTON, 328, 396, 122, 24, KEY_F11, "F11 Continue A"),
      ScreenObject(kContinueBButton, OBJ_BUTTON, 466, 396, 122, 24, KEY_F12, "F12 Continue B"),
  });
}

// The test value names change only while TestInfo is on.
void SetTestValueOfLanguage(uint16_t number, std::string_view text) {
  if (formats::machine_config.TestInfo != 0) SetTestValueName(number - 192, text);
}

}  // namespace

ScreenTable& TestTable() {
  static ScreenTable table = BuildTestTable();
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 600-606).
const ui::HelpTopic& TestScreenHelp() {
  static const ui::HelpTopic topic{
      600,
      {
          "Help: testen",
          "De weegbakken testen: waarden, in- en uitschakelen, lossen en tarreren; acties alleen in handbediening.",
          "Pijl omhoog / omlaag: weegbak kiezen; Alt + nummer kiest hem (Alt+3, Alt+0 Alt+3, Alt+1 Alt+2), met Test Info aan de testwaarde. F5 Aan / F6 Uit: weegbak in- of uitschakelen, Alt+F5 / Alt+F6: alle weegbakken.",
          "F7 Lossen: weegbak lossen. F8 Tarreren: weegbak tarreren. F3 Flap A/B: flap omzetten.",
          "F9 / F10: baan A / B lossen. F11 / F12: continu A / B aan of uit.",
          "F4 Statistiek: overgewicht statistiek. F2 Ok of Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
          "Alt+F7 / Alt+F8: service-acties 16 en 13 van de weegunit, voor de servicemonteur.",
      },
      // The keys without a button on the screen, for a finger.
      {{KEY_ALT_F5, "Alt+F5"}, {KEY_ALT_F6, "Alt+F6"}, {KEY_ALT_F7, "Alt+F7"}, {KEY_ALT_F8, "Alt+F8"}}};
  return topic;
}

}  // namespace

service::ScreenLanguage TestScreenLanguage() {
  return {"test",
          TestTable,
          {
              {39, 39, {194, 195}},
              {31, 31, {198, 199}},
              {6, 6, {201}},
              {8, 8, {202}},
              {142, 147, {203, 204, 205, 206, 207, 208}},
              {208, 211, {209, 210, 211, 212}},
          },
          {{192, 207, SetTestValueOfLanguage, kTestValueNameMax}, service::HelpPlace(TestScreenHelp())}};
}

void ShowTestBuckets(int visible) { ShowBucketRows(Table(), kLook, visible); }

void ShowTestValueChoice(bool shown) {
  for (int16_t id : {kTestValueNumber, kTestValueName}) {
    ScreenObject& object = FindObject(Table(), id);
    const int16_t type = shown ? OBJ_LABEL : OBJ_HIDDEN;
    if (object.type == type) continue;
    object.type = type;
    object.redraw = 1;
  }
}

void SetTestWeightUnit(const char* unit) { SetBucketUnitLabels(Table(), kLook, unit); }

void ShowTestUnitOfLanguage(char /*old_separator*/) {
  if (formats::machine_config.Lbs != 0) SetTestWeightUnit("lb");
}

void SetTestValueName(int index, std::string_view name) {
  if (index < 0 || index >= kTestValueNameSlots) return;
  TestValueNames()[static_cast<std::size_t>(index)] = std::string(name.substr(0, kTestValueNameMax));
}

const std::string& TestValueName(int index) {
  static const std::string none;
  if (index < 0 || index >= kTestValueNameSlots) return none;
  return TestValueNames()[static_cast<std::size_t>(index)];
}

int16_t TestScreen(int16_t /*entry_index*/) {
  const ui::HelpScope help(&TestScreenHelp());
  ScreenTable& table = Table();
  RegisterBucketScreen(table, unit_link::BucketValueView::Weights);
  SetTestValueIsWeight(true);
  test_value = 0;
  if (TestInfo() && !unit_link::LinkIsDown()) SelectTestValue(0);
  DrawTable(table);
  unit_link::QueueClear(kGroupValueView, kItemConverterCounts);
  cursor = PlaceBucketCursorOnFirst(table);
  for (;;) {
    // With Test Info on, Alt and digits choose the test value, as the
    // screen's "(ALT 0-9)" says; else they choose the bucket.
    const int16_t key = ReadBucketScreenKey(table, cursor, TestInfo() ? AltDigits::ScreensOwn : AltDigits::ChooseBucket);
    switch (key) {
      case KEY_TAB:
      case KEY_SHIFT_TAB:
        return key;
      case KEY_ESC:
      case KEY_F2:
        return KEY_ESC;
      case KEY_F4:
        OverweightStatisticsScreen();
        break;
      case KEY_ALT_PAIR:
        SelectByNumber();
        break;
      case KEY_TAP:
        SelectByFinger(TappedIndex(table));
        break;
      default:
        if (key >= KEY_ALT_1 && key <= KEY_ALT_0) {
          SelectByDigit(key);
        } else {
          RunAction(key);
        }
        break;
    }
  }
}

}  // namespace screens
