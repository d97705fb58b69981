/*
 * Edits the focused field of a screen table in place: focus moves between fields, the cursor moves
 * within the text, and keys type, delete or clear under the field's format mask. The shared
 * EditState holds the focused index and the cursor, and every call reads and updates it. Cursor
 * moves and edits change the object's text and repaint only the affected character cells, while
 * focus changes and separator shifts set redraw and draw the table again. Typing follows the mask
 * character at the cursor: '#' takes digits, spaces and the decimal separator, ',' and '.' take
 * only themselves, and separator places fill themselves in after each stored key.
 */
#include "ui/field_edit.h"

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace ui {
namespace {

constexpr int kBlue = 1;
constexpr int kWhite = 7;

// Sign and check objects have no text to edit: a typed key flips their flag, and FieldClear leaves
// them alone.
bool IsToggle(const ScreenObject& object) { return object.type == OBJ_SIGN || object.type == OBJ_CHECK; }

// The keys that type: letters, digits, punctuation marks and the space.
// Control characters and extended keys (the function keys F1 to F12, the
// arrows, Home, End, Alt with a digit) are commands of the screens; they
// neither type into a field nor flip a toggle.
// A letter, digit, punctuation mark or space of the screen's code page 437:
// ASCII, the accented letters, currency signs and Spanish marks (128-175),
// and the Greek letters and signs (224-254); not the box-drawing pieces in
// between, DEL or the blank at 255.
bool IsTypedCharacter(int16_t key) {
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 175) || (key >= 224 && key <= 254);
}

// Character cell i of a field: left edge and top, in pixels.
int CellX(const ScreenObject& object, int i) { return static_cast<int>(object.x * ScaleFactor() + 6 + 8 * i); }
// Cells are 8 pixels wide and start 6 pixels inside the object's scaled position. For example,
// with ScaleFactor 1 and x 100, cell 2 begins at 100 + 6 + 16 = 122.
int CellY(const ScreenObject& object) { return static_cast<int>(object.y * ScaleFactor() + 6); }

char MaskAt(const ScreenObject& object, int position) {
  const std::size_t length = std::strlen(object.format);
  // Positions outside the mask, negative ones included, read as '\0', which none of FieldType's
  // mask cases matches.
  return position >= 0 && static_cast<std::size_t>(position) < length ? object.format[position] : '\0';
}

std::string Text(const ScreenObject& object) { return std::string(object.text); }

void ClearCells(int left, int top, int right, int bottom) {
  gfx::SetFillColor(kBlue);
  gfx::Bar(left, top, right, bottom);
}

void WhiteText(int x, int y, const std::string& text) {
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 1);
  gfx::SetColor(kWhite);
  gfx::OutTextXY(x, y, text);
}

// The text from position p to its end as the field shows it: stars when the
// mask hides what is typed there.
std::string ShownFrom(const ScreenObject& object, int p) {
  const std::string text = Text(object);
  const std::string rest = static_cast<std::size_t>(p) < text.size() ? text.substr(static_cast<std::size_t>(p)) : "";
  // Only the mask character at p decides: when it is '*', the whole rest of the text shows as
  // stars.
  if (MaskAt(object, p) == '*') return std::string(rest.size(), '*');
  return rest;
}

bool ValidFocus(ScreenTable& table, const EditState& state) {
  // A focus of -1 fails this check, as does any index at or past the table's size.
  return state.focused >= 0 && state.focused < table.size();
}

void MoveFocusTo(ScreenTable& table, EditState& state, int16_t index) {
  if (ValidFocus(table, state)) {
    table[state.focused].highlight = 0;
    table[state.focused].redraw = 1;
  }
  state.focused = index;
  // An index of -1 leaves nothing focused and keeps the old cursor; a real field gets the
  // highlight and the cursor at its start.
  if (state.focused != -1) {
    table[state.focused].highlight = 2;
    table[state.focused].redraw = 1;
    state.cursor = 0;
  }
  DrawTable(table);
}

void StoreAt(ScreenObject& object, int position, char key) {
  std::string text = Text(object);
  // Inside the text the key overwrites; at or past its end the key is appended, so a position
  // beyond the end still lands right after the last character.
  if (static_cast<std::size_t>(position) < text.size()) {
    text[static_cast<std::size_t>(position)] = key;
  } else {
    text.push_back(key);
  }
  CopyText(object.text, kMaxText, text);
}

// Typing the separator before the separator's place in the mask moves what
// was typed so far one place right, as a calculator-style entry: "1" then
// ',' in "##,###" gives " 1,".
void ShiftBeforeSeparator(ScreenTable& table, ScreenObject& object, int separator_position) {
  // Two spare bytes give room for the one-place move; the text is cut back at kMaxText afterwards.
  char buffer[kMaxText + 2] = {};
  std::memcpy(buffer, object.text, std::strlen(object.text));
  // Only the first separator_position characters move one place right. For example, "1" with the
  // separator at place 2 becomes " 1", and FieldType then stores the separator at place 2.
  std::memmove(buffer + 1, buffer, static_cast<std::size_t>(separator_position));
  buffer[0] = ' ';
  buffer[kMaxText] = '\0';
  CopyText(object.text, kMaxText, buffer);
  object.redraw = 1;
  DrawTable(table);
}

// Draws the cell at p with what it shows, and the cursor in the next cell.
void DrawTypedCell(const ScreenObject& object, int p, const std::string& shown) {
  const int cx = CellX(object, p);
  const int cy = CellY(object);
  // The box starts one pixel left of the cell and clears the cursor mark that stood there, before
  // the character is drawn and the mark moves one cell right.
  ClearCells(cx - 1, cy, cx + 7, cy + 8);
  WhiteText(cx, cy + 1, shown);
  WhiteText(cx + 8, cy + 1, "_");
}

void MoveFocus(ScreenTable& table, EditState& state, bool forward) {
  MoveFocusTo(table, state,
              forward ? NextObject(table, state.focused, OBJ_EDIT) : PrevObject(table, state.focused, OBJ_EDIT));
}

}  // namespace

void FocusPrevField(ScreenTable& table, EditState& state) { MoveFocus(table, state, false); }
void FocusNextField(ScreenTable& table, EditState& state) { MoveFocus(table, state, true); }

void FocusField(ScreenTable& table, EditState& state, int16_t index) {
  // Indexes outside the table, and objects that are neither edit fields nor toggles, are ignored
  // and focus stays as it was.
  if (index < 0 || index >= table.size()) return;
  if (table[index].type != OBJ_EDIT && !IsToggle(table[index])) return;
  MoveFocusTo(table, state, index);
}

void FocusFirstField(ScreenTable& table, EditState& state) {
  for (ScreenObject& object : table) {
    // Only highlights and the redraw flag are set here; unlike MoveFocusTo nothing is drawn, so
    // the caller draws the table.
    if (object.type == OBJ_EDIT || IsToggle(object)) object.highlight = 0;
  }
  state.focused = NextObject(table, -1, OBJ_EDIT);
  state.cursor = 0;
  if (state.focused >= 0) {
    table[state.focused].highlight = 2;
    table[state.focused].redraw = 1;
  }
}

void FieldLeft(ScreenTable& table, EditState& state) {
  if (!ValidFocus(table, state) || state.cursor < 1) return;
  const ScreenObject& object = table[state.focused];
  int cx = CellX(object, state.cursor);
  const int cy = CellY(object);
  // The old cursor cell is cleared, then the text is drawn again from the new cursor to its end,
  // which covers the old mark.
  ClearCells(cx, cy, cx + 8, cy + 8);
  --state.cursor;
  cx = CellX(object, state.cursor);
  WhiteText(cx, cy + 1, ShownFrom(object, state.cursor));
  WhiteText(cx, cy + 1, "_");
}

void FieldRight(ScreenTable& table, EditState& state) {
  if (!ValidFocus(table, state)) return;
  const ScreenObject& object = table[state.focused];
  // The cursor may stop one place past the last character, where typing appends, but no further.
  if (static_cast<std::size_t>(state.cursor) >= std::strlen(object.text)) return;
  const int cx = CellX(object, state.cursor);
  const int cy = CellY(object);
  ClearCells(cx - 1, cy, cx + 7, cy + 8);
  WhiteText(cx, cy + 1, ShownFrom(object, state.cursor));
  WhiteText(cx + 8, cy + 1, "_");
  ++state.cursor;
}

void FieldBackspace(ScreenTable& table, EditState& state) {
  if (!ValidFocus(table, state) || state.cursor < 1) return;
  ScreenObject& object = table[state.focused];
  std::string text = Text(object);
  // The width of the tail from the deleted character on is measured before erasing, so the cleared
  // strip covers the old, longer tail.
  const int width = gfx::TextWidth(text.substr(static_cast<std::size_t>(state.cursor - 1)));
  --state.cursor;
  text.erase(static_cast<std::size_t>(state.cursor), 1);
  CopyText(object.text, kMaxText, text);
  const int cx = CellX(object, state.cursor);
  const int cy = CellY(object);
  ClearCells(cx - 1, cy, cx + width + 7, cy + 8);
  WhiteText(cx, cy + 1, ShownFrom(object, state.cursor));
  WhiteText(cx, cy + 1, "_");
}

void FieldDelete(ScreenTable& table, EditState& state) {
  if (!ValidFocus(table, state)) return;
  ScreenObject& object = table[state.focused];
  std::string text = Text(object);
  // Del at or past the end has nothing to remove.
  if (static_cast<std::size_t>(state.cursor) >= text.size()) return;
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 1);
  const int width = gfx::TextWidth(text.substr(static_cast<std::size_t>(state.cursor)));
  text.erase(static_cast<std::size_t>(state.cursor), 1);
  CopyText(object.text, kMaxText, text);
  const int cx = CellX(object, state.cursor);
  const int cy = CellY(object);
  ClearCells(cx - 1, cy, cx + width - 1, cy + 8);
  WhiteText(cx, cy + 1, ShownFrom(object, state.cursor));
  WhiteText(cx, cy + 1, "_");
}

void FieldClear(ScreenTable& table, EditState& state) {
  if (!ValidFocus(table, state) || IsToggle(table[state.focused])) return;
  ScreenObject& object = table[state.focused];
  // Only the first byte is cleared, which is enough for the text to read as empty.
  object.text[0] = '\0';
  object.redraw = 1;
  state.cursor = 0;
  DrawTable(table);
}

int16_t FieldType(ScreenTable& table, EditState& state, int16_t key) {
  // Keys outside IsTypedCharacter are refused before the toggle case, so arrows and function keys
  // never flip a toggle.
  if (!ValidFocus(table, state) || !IsTypedCharacter(key)) return 0;
  ScreenObject& object = table[state.focused];
  if (IsToggle(object)) {
    // Any nonzero flag becomes 0, and 0 becomes 1.
    object.flag = object.flag == 0 ? 1 : 0;
    object.redraw = 1;
    DrawTable(table);
    return 1;
  }
  const char k = static_cast<char>(key);
  int p = state.cursor;
  const char mask = MaskAt(object, p);
  const char separator = DecimalSeparator();
  if (mask == '#') {
    // Under '#' a space counts as a digit, so a number can be padded on the left.
    const bool digit = (k >= '0' && k <= '9') || k == ' ';
    const char* in_format = std::strchr(object.format, separator);
    if (!digit) {
      if (k != separator || in_format == nullptr) return 0;
      // A separator typed just after the separator's place in the mask is taken but stores
      // nothing.
      if (MaskAt(object, p - 1) == separator) return 1;  // already behind the separator
      const int separator_position = static_cast<int>(in_format - object.format);
      // Before the separator's place, the text shifts right and the separator goes in at that
      // place. After it, the separator is stored at the cursor like any digit.
      if (p < separator_position) {
        p = separator_position;
        ShiftBeforeSeparator(table, object, separator_position);
      }
    }
  } else if (mask == ',' || mask == '.') {
    // A cursor on a separator place takes only that same character.
    if (k != mask) return 0;
  }

  // Store: over the character at the cursor, else appended while the mask
  // has room.
  if (static_cast<std::size_t>(p) >= std::strlen(object.text) &&
      static_cast<std::size_t>(p) >= std::strlen(object.format))
    return 0;
  StoreAt(object, p, k);
  // Under a '*' mask the typed cell shows a single star.
  DrawTypedCell(object, p, mask == '*' ? std::string("*") : ShownFrom(object, p));
  ++p;
  // Separator places of the mask fill themselves in.
  for (char literal = MaskAt(object, p); literal == ',' || literal == '.'; literal = MaskAt(object, p)) {
    StoreAt(object, p, literal);
    DrawTypedCell(object, p, std::string(1, literal));
    ++p;
  }
  state.cursor = static_cast<int16_t>(p);
  return 1;
}

bool KeepOrderInt(ScreenTable& table, int16_t id_a, char relation, int16_t id_b) {
  int16_t a = 0;
  int16_t b = 0;
  GetObjectInt(table, id_a, a);
  GetObjectInt(table, id_b, b);
  if ((relation == '>' && a > b) || (relation == '<' && a < b)) {
    SetObjectInt(table, id_b, a);
    DrawTable(table);
    return true;
  }
  return false;
}

bool KeepOrderFloat(ScreenTable& table, int16_t id_a, char relation, int16_t id_b) {
  float a = 0.0f;
  float b = 0.0f;
  GetObjectFloat(table, id_a, a);
  GetObjectFloat(table, id_b, b);
  if ((relation == '>' && a > b) || (relation == '<' && a < b)) {
    SetObjectFloat(table, id_b, a, 1);
    DrawTable(table);
    return true;
  }
  return false;
}

// Left, Right, Backspace, Del and the clear key answer true even when they do nothing, such as
// Left at the first cell; only FieldType can answer false.
bool HandleFieldEditingKey(ScreenTable& table, EditState& state, int16_t key) {
  switch (key) {
    case KEY_LEFT:
      FieldLeft(table, state);
      return true;
    case KEY_RIGHT:
      FieldRight(table, state);
      return true;
    case KEY_BACKSPACE:
      FieldBackspace(table, state);
      return true;
    case KEY_DEL:
      FieldDelete(table, state);
      return true;
    case KEY_CLEAR:
      FieldClear(table, state);
      return true;
    default:
      return FieldType(table, state, key) != 0;
  }
}

FieldKeyEffect EditFocusedField(ScreenTable& table, EditState& state, int16_t key) {
  const int16_t focused = state.focused;
  // Without focus the key is still passed on, but nothing is reported as typed or changed.
  if (focused < 0) {
    HandleFieldEditingKey(table, state, key);
    return {};
  }
  // Text and flag are captured before the key, so the change test compares values rather than
  // relying on whether the key was taken.
  const std::string text_before(TextOf(table[focused]));
  const int16_t flag_before = table[focused].flag;
  const bool taken = HandleFieldEditingKey(table, state, key);
  // Left and Right are left out because HandleFieldEditingKey reports them as taken, though they
  // only move the cursor.
  return {taken && key != KEY_LEFT && key != KEY_RIGHT,
          TextOf(table[focused]) != text_before || table[focused].flag != flag_before};
}

}  // namespace ui
