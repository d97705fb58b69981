// What the calibration screen ("IJken") and the test screen ("Testen") share:
// sixteen rows of weigh buckets in two columns, each a bucket button, a value
// box and a value label (and on the test screen a unit label), and a cursor
// that moves over the bucket buttons only, which all carry the id 142.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ui/screen_object.h"

namespace screens {

constexpr int16_t kBucketButtonId = 142;
constexpr int kBucketRows = 16;

// How one screen draws its rows.
struct BucketRowLook {
  int16_t heading_left_id = 0;   // over the values of buckets 1..8
  int16_t heading_right_id = 0;  // over the values of buckets 9..16
  const char* heading = "";
  int16_t value_width = 0;
  bool unit_labels = false;
};

// A bucket screen's table: the headings and the sixteen rows, then the
// screen's own objects (its function keys), then the bucket line (303) and
// the status line (131) that the status poll writes.
ui::ScreenTable BucketScreenTable(const BucketRowLook& look, std::initializer_list<ui::ScreenObject> own_objects);

// Shows the rows of buckets 1..visible and hides the others; the shown
// buttons of buckets 10..16 get the id 142 so the cursor reaches them.
void ShowBucketRows(ui::ScreenTable& table, const BucketRowLook& look, int visible);
// The number of buckets a machine with `banen` feeder lanes shows: 9 to 16.
int VisibleBuckets(int banen);

// Unit labels ("kg" / "lb") of the rows, for a look that has them.
void SetBucketUnitLabels(ui::ScreenTable& table, const BucketRowLook& look, const char* unit);

// The bucket number a bucket button shows ("  07" -> 7); 0 when none.
int BucketNumberOf(const ui::ScreenObject& button);

// The cursor over the bucket buttons: the table index of the button it stands
// on. Placing or moving it draws the dashed frame and makes its bucket the
// selected one.
int16_t PlaceBucketCursorOnFirst(ui::ScreenTable& table);
void MoveBucketCursor(ui::ScreenTable& table, int16_t& cursor, bool down);
void DrawBucketCursor(ui::ScreenTable& table, int16_t cursor);
// Puts the cursor on the button of bucket `number`; false when no such
// bucket is shown.
bool MoveBucketCursorToNumber(ui::ScreenTable& table, int16_t& cursor, int number);
// What Alt and digits do on the screen: choose the bucket by its number, or
// stay the screen's own (the test value of "Testen" with Test Info on).
enum class AltDigits { ChooseBucket, ScreensOwn };
// One turn of a bucket screen's key loop: draws the cursor, reads a key and
// moves the cursor on Up and Down itself (and on Alt and a bucket's
// number); returns the other keys (0 for those it took).
int16_t ReadBucketScreenKey(ui::ScreenTable& table, int16_t& cursor,
                            AltDigits alt_digits = AltDigits::ChooseBucket);

// Draws a function-key button pressed (2) or released (0).
void PressButton(ui::ScreenTable& table, int16_t id, int16_t highlight);

// What every load of the machine configuration sets on both bucket screens:
// the rows up to Banen, the test value choice only with TestInfo, and the
// unit of the weights.
void ApplyConfigToBucketScreens();

}  // namespace screens
