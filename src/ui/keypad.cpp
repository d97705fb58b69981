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

// The index of the numbers' Esc in their table.
constexpr int16_t kKeypadCloseIndex = 13;

// Design units of the 640 x 480 screen: buttons on a grid, the panel
// around them with a margin.
constexpr int16_t kButtonW = 40;
constexpr int16_t kButtonH = 24;
constexpr int16_t kPitchX = 44;
constexpr int16_t kPitchY = 28;
constexpr int16_t kMargin = 6;
// Room between the field and the keypad.
constexpr int16_t kGap = 8;

constexpr int16_t PanelSize(int16_t cells, int16_t pitch, int16_t button) {
  return static_cast<int16_t>(cells * pitch - (pitch - button) + 2 * kMargin);
}

// A button of a keypad: its grid place, the columns it spans, the key it
// types (0: the button that closes the keypad) and its caption.
struct KeyPlace {
  int16_t column;
  int16_t row;
  int16_t key;
  const char* text;
  int16_t span = 1;
};

// The numbers, four columns of buttons in four rows; the separator's text
// and key are the language's, set on opening.
//   7 8 9 <-
//   4 5 6 Links
//   1 2 3 Rechts
//   0 , Esc Enter
constexpr KeyPlace kNumberKeys[] = {
    {0, 0, '7', "7"},          {1, 0, '8', "8"},          {2, 0, '9', "9"},          {3, 0, KEY_BACKSPACE, "<-"},
    {0, 1, '4', "4"},          {1, 1, '5', "5"},          {2, 1, '6', "6"},          {3, 1, KEY_LEFT, "<"},
    {0, 2, '1', "1"},          {1, 2, '2', "2"},          {2, 2, '3', "3"},          {3, 2, KEY_RIGHT, ">"},
    {2, 3, 0, "Esc"},  // closes the keypad (table index kKeypadCloseIndex)
    {0, 3, '0', "0"},          {1, 3, ',', ","},          {3, 3, KEY_ENTER, "Enter"},
};
static_assert(kNumberKeys[kKeypadCloseIndex - 1].key == 0, "the panel comes first in the table");
constexpr int16_t kSeparatorIndex = 15;  // the panel comes first

// The letters, ten columns in six rows, as a typewriter has them; the
// capitals only (the fields take what is typed as it is, and a password is
// compared whatever its case). The last row holds the capitals of the
// screen's code page that product names in Dutch, German, French and the
// Nordic languages need (the code page has no other accented capitals),
// the sharp s and the hyphen.
//   1 2 3 4 5 6 7 8 9 0
//   Q W E R T Y U I O P
//   A S D F G H J K L <-
//   Z X C V B N M < > Enter
//   Esc  [   space    ]
//   Ä Ö Ü É Ç Ñ Å Æ ß -
constexpr KeyPlace kLetterKeys[] = {
    {0, 0, '1', "1"}, {1, 0, '2', "2"}, {2, 0, '3', "3"}, {3, 0, '4', "4"}, {4, 0, '5', "5"},
    {5, 0, '6', "6"}, {6, 0, '7', "7"}, {7, 0, '8', "8"}, {8, 0, '9', "9"}, {9, 0, '0', "0"},
    {0, 1, 'Q', "Q"}, {1, 1, 'W', "W"}, {2, 1, 'E', "E"}, {3, 1, 'R', "R"}, {4, 1, 'T', "T"},
    {5, 1, 'Y', "Y"}, {6, 1, 'U', "U"}, {7, 1, 'I', "I"}, {8, 1, 'O', "O"}, {9, 1, 'P', "P"},
    {0, 2, 'A', "A"}, {1, 2, 'S', "S"}, {2, 2, 'D', "D"}, {3, 2, 'F', "F"}, {4, 2, 'G', "G"},
    {5, 2, 'H', "H"}, {6, 2, 'J', "J"}, {7, 2, 'K', "K"}, {8, 2, 'L', "L"}, {9, 2, KEY_BACKSPACE, "<-"},
    {0, 3, 'Z', "Z"}, {1, 3, 'X', "X"}, {2, 3, 'C', "C"}, {3, 3, 'V', "V"}, {4, 3, 'B', "B"},
    {5, 3, 'N', "N"}, {6, 3, 'M', "M"}, {7, 3, KEY_LEFT, "<"}, {8, 3, KEY_RIGHT, ">"}, {9, 3, KEY_ENTER, "Enter"},
    {0, 4, 0, "Esc", 2},
    {2, 4, ' ', "", 6},
    {0, 5, 0x8E, "\x8E"}, {1, 5, 0x99, "\x99"}, {2, 5, 0x9A, "\x9A"}, {3, 5, 0x90, "\x90"}, {4, 5, 0x80, "\x80"},
    {5, 5, 0xA5, "\xA5"}, {6, 5, 0x8F, "\x8F"}, {7, 5, 0x92, "\x92"}, {8, 5, 0xE1, "\xE1"}, {9, 5, '-', "-"},
};

struct Layout {
  const KeyPlace* keys;
  std::size_t count;
  int16_t columns;
  int16_t rows;
  int16_t Width() const { return PanelSize(columns, kPitchX, kButtonW); }
  int16_t Height() const { return PanelSize(rows, kPitchY, kButtonH); }
};

constexpr Layout kNumbers{kNumberKeys, std::size(kNumberKeys), 4, 4};
constexpr Layout kLetters{kLetterKeys, std::size(kLetterKeys), 10, 6};

struct Keypad {
  ScreenTable* owner = nullptr;
  int16_t field = -1;
  std::optional<gfx::Image> covered;
};

Keypad keypad;
// The layout open, or the last one open (its table says where it was).
bool letters = false;

const Layout& CurrentLayout() { return letters ? kLetters : kNumbers; }

ScreenTable BuildTable(const Layout& layout) {
  std::vector<ScreenObject> rows = {ScreenObject(0, OBJ_PANEL, 0, 0, layout.Width(), layout.Height())};
  for (std::size_t i = 0; i < layout.count; ++i) {
    const KeyPlace& place = layout.keys[i];
    const auto w = static_cast<int16_t>(place.span * kPitchX - (kPitchX - kButtonW));
    rows.push_back(ScreenObject(0, OBJ_BUTTON, 0, 0, w, kButtonH, place.key, place.text));
  }
  return ScreenTable(rows);
}

ScreenTable& NumberTable() {
  static ScreenTable table = BuildTable(kNumbers);
  return table;
}

ScreenTable& LetterTable() {
  static ScreenTable table = BuildTable(kLetters);
  return table;
}

// Beside the field, never over it: to its right where there is room, else
// to its left, level with it; else under it, else above it, as near to it
// as the screen lets. Kept on the screen.
void Place(ScreenTable& pad, const Layout& layout, const ScreenObject& field) {
  const int w = layout.Width();
  const int h = layout.Height();
  int x = field.x + field.w + kGap;
  int y = std::clamp<int>(field.y - kMargin, 4, 476 - h);
  const int field_h = std::max<int16_t>(field.h, 12);
  if (x + w > 636) x = field.x - kGap - w;
  if (x < 4) {
    x = std::clamp<int>(field.x + field.w / 2 - w / 2, 4, 636 - w);
    y = field.y + field_h + kGap;
    if (y + h > 476) y = std::max(4, field.y - kGap - h);
  }
  pad[0].x = static_cast<int16_t>(x);
  pad[0].y = static_cast<int16_t>(y);
  for (std::size_t i = 0; i < layout.count; ++i) {
    ScreenObject& button = pad[static_cast<int16_t>(i + 1)];
    button.x = static_cast<int16_t>(x + kMargin + layout.keys[i].column * kPitchX);
    button.y = static_cast<int16_t>(y + kMargin + layout.keys[i].row * kPitchY);
  }
  if (&layout == &kNumbers) {
    ScreenObject& separator = pad[kSeparatorIndex];
    separator.key = static_cast<unsigned char>(DecimalSeparator());
    CopyText(separator.text, kMaxText, std::string(1, DecimalSeparator()));
  }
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

bool IsTextField(const ScreenObject& field) {
  return field.type == OBJ_EDIT && field.format[0] != '\0' && !IsNumberField(field);
}

bool KeypadFits(const ScreenObject& field) {
  return KeypadOpen() && (letters ? IsTextField(field) : IsNumberField(field));
}

ScreenTable& KeypadTable() { return letters ? LetterTable() : NumberTable(); }

int16_t KeypadCloseIndex() {
  const Layout& layout = CurrentLayout();
  for (std::size_t i = 0; i < layout.count; ++i)
    if (layout.keys[i].key == 0) return static_cast<int16_t>(i + 1);
  return -1;
}

void OpenKeypad(ScreenTable& owner, int16_t field, TextKeys text_keys) {
  if (keypad.owner == &owner && keypad.field == field) return;
  CloseKeypad();
  if (!IsNumberField(owner[field]) && !IsTextField(owner[field])) return;
  letters = IsTextField(owner[field]) && text_keys == TextKeys::Letters;
  ScreenTable& pad = KeypadTable();
  Place(pad, CurrentLayout(), owner[field]);
  const int left = Scaled(pad[0].x);
  const int top = Scaled(pad[0].y);
  keypad.covered =
      gfx::GetImage(left, top, left + Scaled(CurrentLayout().Width()), top + Scaled(CurrentLayout().Height()));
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
