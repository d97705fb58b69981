#include "screens/bucket_rows.h"
#include "screens/bucket_screen_presenter.h"

#include <array>
#include <cstdio>
#include <vector>

#include "link/bucket_screen_values.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_texts.h"
#include "ui/notices.h"
#include "ui/render.h"
#include "ui/touch.h"

namespace screens {

using namespace ui;

namespace {

// The ids of the objects of each row. Buckets 1..9 share the button id 142
// from the start; the buttons of 10..16 get it once the configuration says
// how many buckets the machine has.
struct RowIds {
  int16_t button;
  int16_t box;
  int16_t unit;
};
constexpr std::array<RowIds, kBucketRows> kRowIds = {{
    {142, 0, 451}, {142, 0, 452}, {142, 0, 453}, {142, 0, 454},
    {142, 0, 455}, {142, 0, 456}, {142, 0, 457}, {142, 0, 458},
    {142, 0, 459}, {423, 420, 426}, {424, 421, 427}, {425, 422, 428},
    {500, 504, 512}, {501, 505, 513}, {502, 506, 514}, {503, 507, 515},
}};

constexpr int16_t kHeadingCount = 4;
// "Weegbak %d bestaat niet op deze machine".
constexpr int kMsgNoSuchBucket = 760;
constexpr int kAlwaysShown = 9;

int16_t ObjectsPerRow(const BucketRowLook& look) { return look.unit_labels ? 4 : 3; }

// The table index of the first object (the button) of bucket k + 1's row.
int16_t RowStart(const BucketRowLook& look, int k) {
  return static_cast<int16_t>(kHeadingCount + k * ObjectsPerRow(look));
}

// The type each object of a row has while it is shown, in row order.
constexpr int16_t kShownTypes[] = {OBJ_BUTTON, OBJ_BOX, OBJ_LABEL, OBJ_LABEL};

}  // namespace

ScreenTable BucketScreenTable(const BucketRowLook& look, std::initializer_list<ScreenObject> own_objects) {
  std::vector<ScreenObject> rows = {
      ScreenObject(194, OBJ_LABEL, 70, 60, 0, 0, 0, "Weegbakken:"),
      ScreenObject(195, OBJ_LABEL, 330, 60, 0, 0, 0, "Weegbakken:"),
      ScreenObject(look.heading_left_id, OBJ_LABEL, 200, 60, 0, 0, 0, look.heading),
      ScreenObject(look.heading_right_id, OBJ_LABEL, 460, 60, 0, 0, 0, look.heading),
  };
  for (int k = 0; k < kBucketRows; ++k) {
    const auto column = static_cast<int16_t>(260 * (k / 8));
    const auto row = static_cast<int16_t>(30 * (k % 8));
    char number[8];
    std::snprintf(number, sizeof number, "  %02d", k + 1);
    const RowIds& ids = kRowIds[static_cast<std::size_t>(k)];
    rows.push_back(ScreenObject(ids.button, OBJ_BUTTON, 70 + column, 73 + row, 60, 20, 0, number));
    rows.push_back(ScreenObject(ids.box, OBJ_BOX, 200 + column, 73 + row, 49, 20));
    rows.push_back(ScreenObject(kBucketValueIds[static_cast<std::size_t>(k)], OBJ_LABEL, 206 + column,
                                80 + row, look.value_width, 20, 0, "0"));
    if (look.unit_labels) rows.push_back(ScreenObject(ids.unit, OBJ_LABEL, 255 + column, 80 + row, 0, 0, 0, "kg"));
  }
  rows.insert(rows.end(), own_objects.begin(), own_objects.end());
  rows.push_back(ScreenObject(303, OBJ_BOX, 3, 427, 633, 24));
  rows.push_back(ScreenObject(131, OBJ_BOX, 3, 452, 633, 24));
  return ScreenTable(rows);
}

int VisibleBuckets(int banen) { return banen > kAlwaysShown && banen <= kBucketRows ? banen : kAlwaysShown; }

void ShowBucketRows(ScreenTable& table, const BucketRowLook& look, int visible) {
  for (int k = 0; k < kBucketRows; ++k) {
    const int16_t start = RowStart(look, k);
    for (int16_t j = 0; j < ObjectsPerRow(look); ++j) {
      ScreenObject& object = table[static_cast<int16_t>(start + j)];
      const int16_t type = k < visible ? kShownTypes[j] : OBJ_HIDDEN;
      if (object.type == type) continue;
      object.type = type;
      object.redraw = 1;
    }
    table[start].id = kBucketButtonId;
  }
}

void SetBucketUnitLabels(ScreenTable& table, const BucketRowLook& look, const char* unit) {
  if (!look.unit_labels) return;
  for (int k = 0; k < kBucketRows; ++k) {
    ScreenObject& label = table[static_cast<int16_t>(RowStart(look, k) + 3)];
    if (TextOf(label) == unit) continue;
    CopyText(label.text, kMaxText, unit);
    label.redraw = 1;
  }
}

int BucketNumberOf(const ScreenObject& button) {
  const ParsedNumber number = ParseInteger(TextOf(button));
  return number.status == 1 && number.value >= 1 && number.value <= kBucketRows ? static_cast<int>(number.value)
                                                                                  : 0;
}

void DrawBucketCursor(ScreenTable& table, int16_t cursor) {
  if (cursor >= 0) DrawFocusFrame(table[cursor]);
}

namespace {

void SelectBucketAt(ScreenTable& table, int16_t cursor) {
  if (cursor < 0) return;
  if (const int bucket = BucketNumberOf(table[cursor]); bucket != 0)
    SelectBucket(bucket);
  DrawBucketCursor(table, cursor);
}

// The next (or previous) button in table order that is a bucket button,
// round the end of the table; `from` itself when there is no other.
int16_t StepToBucketButton(ScreenTable& table, int16_t from, bool down) {
  int16_t index = from;
  for (int16_t guard = 0; guard < table.size(); ++guard) {
    index = down ? NextObject(table, index, OBJ_BUTTON) : PrevObject(table, index, OBJ_BUTTON);
    if (index < 0) return from;
    if (table[index].id == kBucketButtonId) return index;
  }
  return from;
}

}  // namespace

int16_t PlaceBucketCursorOnFirst(ScreenTable& table) {
  const int16_t cursor = StepToBucketButton(table, -1, true);
  SelectBucketAt(table, cursor);
  return cursor;
}

void MoveBucketCursor(ScreenTable& table, int16_t& cursor, bool down) {
  if (cursor < 0) return;
  table[cursor].redraw = 1;
  DrawTable(table);
  cursor = StepToBucketButton(table, cursor, down);
  SelectBucketAt(table, cursor);
}

bool MoveBucketCursorToNumber(ScreenTable& table, int16_t& cursor, int number) {
  for (int16_t i = 0; i < table.size(); ++i) {
    const ScreenObject& button = table[i];
    if (button.type != OBJ_BUTTON || button.id != kBucketButtonId || BucketNumberOf(button) != number) continue;
    if (i != cursor) {
      if (cursor >= 0) table[cursor].redraw = 1;
      DrawTable(table);
      cursor = i;
      SelectBucketAt(table, cursor);
    }
    return true;
  }
  return false;
}

// A bucket number the machine has not: said on the status line.
void NoSuchBucket(int number) {
  PostStatusLineHint(FormatMessage(kMsgNoSuchBucket, {static_cast<long>(number)}));
}

// The bucket an Alt+digit names: one digit (Alt+0 is 10), or a pair.
int BucketNumberOfAltKey(int16_t key) {
  if (key == KEY_ALT_PAIR) return AltNumber();
  if (key == KEY_ALT_0) return 10;
  return key - KEY_ALT_1 + 1;
}

int16_t ReadBucketScreenKey(ScreenTable& table, int16_t& cursor, AltDigits alt_digits) {
  DrawBucketCursor(table, cursor);
  const int16_t key = ReadKey(0);
  FlushKeys();
  if (alt_digits == AltDigits::ChooseBucket && (key == KEY_ALT_PAIR || (key >= KEY_ALT_1 && key <= KEY_ALT_0))) {
    // Alt and the bucket's number, as the help says: Alt+3, or Alt+0 Alt+3,
    // is bucket 3; Alt+1 Alt+2 bucket 12. A bucket the machine has not is
    // said on the status line.
    const int number = BucketNumberOfAltKey(key);
    if (!MoveBucketCursorToNumber(table, cursor, number)) NoSuchBucket(number);
    return KEY_NONE;
  }
  if (key == KEY_TAP) {
    // A finger on a bucket's button puts the cursor there; a finger on
    // anything else of the screen's is the screen's to answer.
    const int16_t tapped = TappedIndex(table);
    if (tapped < 0 || table[tapped].id != kBucketButtonId) return tapped < 0 ? KEY_NONE : KEY_TAP;
    if (tapped != cursor) {
      if (cursor >= 0) table[cursor].redraw = 1;
      DrawTable(table);
      cursor = tapped;
      SelectBucketAt(table, cursor);
    }
    return KEY_NONE;
  }
  if (key != KEY_UP && key != KEY_DOWN) return key;
  MoveBucketCursor(table, cursor, key == KEY_DOWN);
  return KEY_NONE;
}

void PressButton(ScreenTable& table, int16_t id, int16_t highlight) {
  ScreenObject& button = FindObject(table, id);
  button.highlight = highlight;
  button.redraw = 1;
  DrawTable(table);
}

}  // namespace screens
