#include "ui/keypad.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace ui {
namespace {

// Design units of the 640 x 480 screen: four columns of buttons, four rows.
constexpr int16_t kButtonW = 40;
constexpr int16_t kButtonH = 24;
constexpr int16_t kPitchX = 44;
constexpr int16_t kPitchY = 28;
constexpr int16_t kMargin = 6;
constexpr int16_t kPanelW = 4 * kPitchX - (kPitchX - kButtonW) + 2 * kMargin;
constexpr int16_t kPanelH = 4 * kPitchY - (kPitchY - kButtonH) + 2 * kMargin;
// Room between the field and the keypad.
constexpr int16_t kGap = 8;

// The buttons row by row, as the keypad shows them; the separator's text
// and key are the language's, set on opening.
//   7 8 9 <-
//   4 5 6 Links
//   1 2 3 Rechts
//   0 , Esc Enter
struct KeyPlace {
  int16_t column;
  int16_t row;
  int16_t key;
  const char* text;
};
constexpr KeyPlace kKeys[] = {
    {0, 0, '7', "7"},          {1, 0, '8', "8"},          {2, 0, '9', "9"},          {3, 0, KEY_BACKSPACE, "<-"},
    {0, 1, '4', "4"},          {1, 1, '5', "5"},          {2, 1, '6', "6"},          {3, 1, KEY_LEFT, "<"},
    {0, 2, '1', "1"},          {1, 2, '2', "2"},          {2, 2, '3', "3"},          {3, 2, KEY_RIGHT, ">"},
    {2, 3, 0, "Esc"},  // closes the keypad (table index kKeypadCloseIndex)
    {0, 3, '0', "0"},          {1, 3, ',', ","},          {3, 3, KEY_ENTER, "Enter"},
};
static_assert(kKeys[kKeypadCloseIndex - 1].key == 0, "the panel comes first in the table");
constexpr int16_t kSeparatorIndex = 15;  // the panel comes first

struct Keypad {
  ScreenTable* owner = nullptr;
  int16_t field = -1;
  std::optional<gfx::Image> covered;
};

Keypad keypad;

ScreenTable BuildKeypadTable() {
  std::vector<ScreenObject> rows = {ScreenObject(0, OBJ_PANEL, 0, 0, kPanelW, kPanelH)};
  for (const KeyPlace& place : kKeys)
    rows.push_back(ScreenObject(0, OBJ_BUTTON, 0, 0, kButtonW, kButtonH, place.key, place.text));
  return ScreenTable(rows);
}

// Beside the field: to its right where there is room, else to its left,
// level with it and kept on the screen.
void Place(ScreenTable& pad, const ScreenObject& field) {
  int16_t x = static_cast<int16_t>(field.x + field.w + kGap);
  if (x + kPanelW > 636) x = static_cast<int16_t>(std::max(4, field.x - kGap - kPanelW));
  const int16_t y = static_cast<int16_t>(std::clamp<int>(field.y - kMargin, 4, 476 - kPanelH));
  pad[0].x = x;
  pad[0].y = y;
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    ScreenObject& button = pad[static_cast<int16_t>(i + 1)];
    button.x = static_cast<int16_t>(x + kMargin + kKeys[i].column * kPitchX);
    button.y = static_cast<int16_t>(y + kMargin + kKeys[i].row * kPitchY);
  }
  ScreenObject& separator = pad[kSeparatorIndex];
  separator.key = static_cast<unsigned char>(DecimalSeparator());
  CopyText(separator.text, kMaxText, std::string(1, DecimalSeparator()));
}

// Draws the keypad's table and leaves its owner the current table (the
// validators read the current table).
void DrawKeypadTable(bool everything) {
  ScreenTable* current = CurrentTable();
  if (everything) {
    RedrawTable(KeypadTable());
  } else {
    DrawTable(KeypadTable());
  }
  SetCurrentTable(current);
}

}  // namespace

bool IsNumberField(const ScreenObject& field) {
  if (field.type != OBJ_EDIT || field.format[0] == '\0') return false;
  for (const char* c = field.format; *c != '\0'; ++c)
    if (*c != '#' && *c != ',' && *c != '.') return false;
  return std::strchr(field.format, '#') != nullptr;
}

ScreenTable& KeypadTable() {
  static ScreenTable table = BuildKeypadTable();
  return table;
}

void OpenKeypad(ScreenTable& owner, int16_t field) {
  if (keypad.owner == &owner && keypad.field == field) return;
  CloseKeypad();
  ScreenTable& pad = KeypadTable();
  Place(pad, owner[field]);
  const int left = Scaled(pad[0].x);
  const int top = Scaled(pad[0].y);
  keypad.covered = gfx::GetImage(left, top, left + Scaled(kPanelW), top + Scaled(kPanelH));
  keypad.owner = &owner;
  keypad.field = field;
  DrawKeypadTable(true);
}

void CloseKeypad() {
  if (keypad.owner == nullptr) return;
  ScreenTable& owner = *keypad.owner;
  if (keypad.covered) gfx::PutImage(*keypad.covered);
  keypad = Keypad{};
  // What lies under the keypad may have changed while it was open: those
  // objects are drawn again over the picture put back.
  const ScreenObject& panel = KeypadTable()[0];
  for (ScreenObject& object : owner) {
    const bool apart = object.x > panel.x + panel.w || object.x + object.w < panel.x ||
                       object.y > panel.y + panel.h || object.y + std::max<int16_t>(object.h, 12) < panel.y;
    if (!apart && object.type != OBJ_LINE) object.redraw = 1;
  }
  if (CurrentTable() == &owner) DrawTable(owner);
}

bool KeypadOpen() { return keypad.owner != nullptr; }
ScreenTable* KeypadOwner() { return keypad.owner; }
int16_t KeypadField() { return keypad.field; }

void RedrawKeypad() {
  if (KeypadOpen()) DrawKeypadTable(true);
}

void DrawKeypadChanges() {
  if (KeypadOpen()) DrawKeypadTable(false);
}

}  // namespace ui
