#include "ui/keypad.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The numbers, four columns of buttons in four rows and the clear key in a
// fifth column, as a calculator has it; the separator's text and key are
// the language's, set on opening.
//   7 8 9 <-    C
//   4 5 6 Links
//   1 2 3 Rechts
//   0 , Esc Enter
constexpr KeyPlace kNumberKeys[] = {
    {0, 0, '7', "7"},          {1, 0, '8', "8"},          {2, 0, '9', "9"},          {3, 0, KEY_BACKSPACE, "<-"},
    {0, 1, '4', "4"},          {1, 1, '5', "5"},          {2, 1, '6', "6"},          {3, 1, KEY_LEFT, "<"},
    {0, 2, '1', "1"},          {1, 2, '2', "2"},          {2, 2, '3', "3"},          {3, 2, KEY_RIGHT, ">"},
    {2, 3, 0, "Esc"},  // closes the keypad (table index kKeypadCloseIndex)
    {0, 3, '0', "0"},          {1, 3, ',', ","},          {3, 3, KEY_ENTER, "Enter"},
    {4, 0, KEY_CLEAR, "C"},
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

constexpr Layout kNumbers{kNumberKeys, std::size(kNumberKeys), 5, 4};
constexpr Layout kLetters{kLetterKeys, std::size(kLetterKeys), 10, 6};

struct Keypad {
  ScreenTable* owner = nullptr;
  int16_t field = -1;
  std::optional<gfx::Image> covered;
  // The owner's objects as they were when the keypad was drawn over them:
  // on closing, only what changed meanwhile is drawn again over the
  // picture put back.
  std::vector<ScreenObject> owner_then;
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

// A rectangle of the 640 x 480 design.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  bool Meets(const Area& other) const {
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
  }
};

// Where an object shows: a label as wide as its text (8 points a
// character, 8 high), a check box as it is drawn; nothing for a line, a
// hidden object or a label of blanks.
std::optional<Area> Shown(const ScreenObject& object) {
  switch (object.type) {
    case OBJ_LINE:
    case OBJ_SPARE_LINE:
    case OBJ_HIDDEN:
    case OBJ_TOUCH_AREA:
      return std::nullopt;
    case OBJ_CHECK:
      return Area{object.x, object.y, 17, 20};
    case OBJ_LABEL:
    case OBJ_LABEL_BLUE:
    case OBJ_LABEL_PURPLE:
    case OBJ_ENGRAVED: {
      const std::string_view text = TextOf(object);
      if (text.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
      return Area{object.x, object.y, std::max<int>(object.w, static_cast<int>(8 * text.size())),
                  std::max<int>(object.h, 10)};
    }
    default:
      if (object.w <= 0 || object.h <= 0) return std::nullopt;
      return Area{object.x, object.y, object.w, object.h};
  }
}

bool IsButtonType(int16_t type) {
  return type == OBJ_BUTTON || type == OBJ_BUTTON_PURPLE || type == OBJ_BUTTON_GREY;
}
bool IsBackground(int16_t type) {
  return type == OBJ_PANEL || type == OBJ_PANEL_PURPLE || type == OBJ_BOX || type == OBJ_BOX_RED ||
         type == OBJ_BOX_RED_TEXT;
}

// What covering an object of the form costs: the field typed into can never
// be covered; its hint (a text on the field's row) and the form's buttons
// only where nothing else is left; other fields and texts rather not; a
// title a little (more than going round it costs); a panel freely.
constexpr long kCoversField = 100'000'000;
constexpr long kCoversNeeded = 1'000'000;
constexpr long kCoversText = 10'000;
constexpr long kCoversTitle = 100;

// The form's own buttons: those of its function keys (F1 to F12, Ctrl+F1),
// which leave or save it; a button that stands for a choice (a program
// button beside the form) is rather not covered, as a text.
bool IsFunctionKeyButton(const ScreenObject& object) {
  return IsButtonType(object.type) &&
         ((object.key >= KEY_F1 && object.key <= KEY_F10) || object.key == KEY_F11 || object.key == KEY_F12 ||
          object.key == KEY_CTRL_F1);
}

long CostOfCovering(const ScreenObject& object, const Area& shown, const Area& field) {
  if (IsFunctionKeyButton(object)) return kCoversNeeded;
  if (IsButtonType(object.type)) return kCoversText;
  if (object.type == OBJ_EDIT || object.type == OBJ_CHECK || object.type == OBJ_SIGN) return kCoversText;
  if (IsBackground(object.type)) return 0;
  if (object.type == OBJ_TITLE || object.type == OBJ_TITLE_RED) return kCoversTitle;
  const bool on_fields_row = shown.y < field.y + field.h && field.y < shown.y + shown.h;
  return on_fields_row ? kCoversNeeded : kCoversText;
}

// What a place of the keypad costs: what it covers, then how far it lies
// from the field (the nearer, the better).
long CostOfPlace(const Area& place, const ScreenTable& owner, int16_t field_index) {
  const ScreenObject& field = owner[field_index];
  const Area field_area{field.x, field.y, field.w, std::max<int16_t>(field.h, 12)};
  // Buttons and the field keep a little room around them.
  const Area around{place.x - kGap / 2, place.y - kGap / 2, place.w + kGap, place.h + kGap};
  long cost = 0;
  for (int16_t i = 0; i < owner.size(); ++i) {
    const std::optional<Area> shown = Shown(owner[i]);
    if (!shown) continue;
    if (i == field_index) {
      if (around.Meets(*shown)) cost += kCoversField;
      continue;
    }
    const long covering = CostOfCovering(owner[i], *shown, field_area);
    if (covering >= kCoversNeeded ? around.Meets(*shown) : place.Meets(*shown)) cost += covering;
  }
  const int dx = std::abs((place.x + place.w / 2) - (field_area.x + field_area.w / 2));
  const int dy = std::abs((place.y + place.h / 2) - (field_area.y + field_area.h / 2));
  return cost + dx + dy;
}

// The screen's room for the keypad: inside the frame, 4 points from the
// edges.
constexpr int kLeftmost = 4;
constexpr int kTopmost = 4;
constexpr int kRightmost = 636;
constexpr int kBottommost = 476;

// Beside the field where it covers nothing the form needs: to its right,
// else to its left, else under or above it, else where the screen has room;
// level with the field or as near to it as that lets. Of the places that
// cover the same, the nearest wins; of equally near ones, the first.
Area BestPlace(const Layout& layout, const ScreenTable& owner, int16_t field_index) {
  const ScreenObject& field = owner[field_index];
  const int w = layout.Width();
  const int h = layout.Height();
  // The columns in the order they are wanted, each with what it costs to
  // be less wanted: beside the field before under or above it.
  const struct {
    int x;
    long cost;
  } columns[] = {{field.x + field.w + kGap, 0},
                 {field.x - kGap - w, 50},
                 {field.x + field.w / 2 - w / 2, 200},
                 {kLeftmost, 300},
                 {kRightmost - w, 300}};
  Area best;
  long best_cost = -1;
  for (const auto& column : columns) {
    const int x = std::clamp(column.x, kLeftmost, kRightmost - w);
    for (int y = kTopmost; y <= kBottommost - h; y += 2) {
      const Area place{x, y, w, h};
      const long cost = CostOfPlace(place, owner, field_index) + column.cost;
      if (best_cost < 0 || cost < best_cost) {
        best = place;
        best_cost = cost;
      }
    }
  }
  return best;
}

// The keypad where it is now keeps its place for the next field when it
// covers no more of it there than the best place would.
bool PlaceStillFits(const Area& place, const Layout& layout, const ScreenTable& owner, int16_t field_index) {
  const long here = CostOfPlace(place, owner, field_index);
  const Area best = BestPlace(layout, owner, field_index);
  return here / kCoversText <= CostOfPlace(best, owner, field_index) / kCoversText;
}

void Place(ScreenTable& pad, const Layout& layout, const Area& place) {
  pad[0].x = static_cast<int16_t>(place.x);
  pad[0].y = static_cast<int16_t>(place.y);
  for (std::size_t i = 0; i < layout.count; ++i) {
    ScreenObject& button = pad[static_cast<int16_t>(i + 1)];
    button.x = static_cast<int16_t>(place.x + kMargin + layout.keys[i].column * kPitchX);
    button.y = static_cast<int16_t>(place.y + kMargin + layout.keys[i].row * kPitchY);
  }
  if (&layout == &kNumbers) {
    ScreenObject& separator = pad[kSeparatorIndex];
    separator.key = static_cast<unsigned char>(DecimalSeparator());
    CopyText(separator.text, kMaxText, std::string(1, DecimalSeparator()));
  }
}

Area PlaceOf(const ScreenTable& pad) { return Area{pad[0].x, pad[0].y, pad[0].w, pad[0].h}; }

bool SameLook(const ScreenObject& a, const ScreenObject& b) {
  return a.type == b.type && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.highlight == b.highlight &&
         a.flag == b.flag && std::strcmp(a.text, b.text) == 0;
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
  if (!IsNumberField(owner[field]) && !IsTextField(owner[field])) {
    CloseKeypad();
    return;
  }
  const bool wanted_letters = IsTextField(owner[field]) && text_keys == TextKeys::Letters;
  // On to the next field of the same form: the keypad stays where the
  // finger found it, unless it would cover that field or what it needs.
  if (keypad.owner == &owner && wanted_letters == letters &&
      PlaceStillFits(PlaceOf(KeypadTable()), CurrentLayout(), owner, field)) {
    keypad.field = field;
    return;
  }
  CloseKeypad();
  letters = wanted_letters;
  ScreenTable& pad = KeypadTable();
  Place(pad, CurrentLayout(), BestPlace(CurrentLayout(), owner, field));
  const int left = Scaled(pad[0].x);
  const int top = Scaled(pad[0].y);
  keypad.covered =
      gfx::GetImage(left, top, left + Scaled(CurrentLayout().Width()), top + Scaled(CurrentLayout().Height()));
  keypad.owner = &owner;
  keypad.field = field;
  keypad.owner_then.assign(owner.begin(), owner.end());
  DrawKeypadTable(true);
}

void CloseKeypad() {
  if (keypad.owner == nullptr) return;
  ScreenTable& owner = *keypad.owner;
  if (keypad.covered) gfx::PutImage(*keypad.covered);
  const std::vector<ScreenObject> then = std::move(keypad.owner_then);
  keypad = Keypad{};
  // The picture put back is the screen as it was; what changed under the
  // keypad while it was open is drawn again over it. A panel that changed
  // there is drawn again whole, with everything on it.
  const Area panel = PlaceOf(KeypadTable());
  bool background_changed = false;
  for (int16_t i = 0; i < owner.size(); ++i) {
    const bool known_then = static_cast<std::size_t>(i) < then.size();
    if (known_then && SameLook(then[static_cast<std::size_t>(i)], owner[i])) continue;
    // Under the keypad as it shows now, or as it showed then (a text
    // blanked meanwhile is drawn again as blanks over the old picture).
    const std::optional<Area> shown = Shown(owner[i]);
    const std::optional<Area> shown_then = known_then ? Shown(then[static_cast<std::size_t>(i)]) : std::nullopt;
    if (!(shown && shown->Meets(panel)) && !(shown_then && shown_then->Meets(panel))) continue;
    owner[i].redraw = 1;
    if (IsBackground(owner[i].type)) background_changed = true;
  }
  if (background_changed)
    for (ScreenObject& object : owner) object.redraw = 1;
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
