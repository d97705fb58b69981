// The live values of single weigh buckets on the service screens that work on
// them: the calibration screen shows each bucket's converter count, the test
// screen its weight (or the internal value chosen as test value), both the
// state of the selected bucket and which buckets are switched on, and the
// test screen the unit's flap, discharge and continue outputs. The screens
// register their tables here; the status poll fills whichever of them is
// current when a page-1 reply comes in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/screen_object.h"

namespace unit_link {

// What the value labels of a bucket screen show.
enum class BucketValueView : int16_t {
  ConverterCounts,  // whole numbers, as the unit's converter counts them
  Weights,          // grams shown as kg (or lb) with three decimals; the output buttons follow the unit
};

// Makes the poll fill the table while it is current. A table registered again
// keeps one registration with the view given last.
void RegisterBucketScreen(ui::ScreenTable& table, BucketValueView view);

// The bucket under the cursor of the bucket screens, 1..16; the poll shows
// its state. Commands address bucket n as n - 1.
extern int16_t selected_bucket;
// Set while the test value the unit reports is a weight, so that pound mode
// converts it; cleared for times, states and other counts.
extern int16_t test_value_is_weight;

// The value labels of buckets 1..16 (the same ids on both screens).
extern const std::array<int16_t, 16> kBucketValueIds;

// "Baan 3 : ijkgewicht gewenst": the selected bucket and its state text; a
// state code past the text table shows its numbered text.
std::string BucketLine(int bucket, int state_code);

// One bucket's value as its screen shows it.
std::string BucketValueText(int16_t value, BucketValueView view, bool pounds);

// The page-1 steps of the bucket screens, run by the poll after the Info
// window's: nothing unless the current table is a registered bucket screen.
void ShowBucketScreenValues();

}  // namespace unit_link
