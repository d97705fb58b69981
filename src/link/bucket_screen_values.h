// How the service screens that work on single weigh buckets show the unit's
// bucket values: the calibration screen each bucket's converter count, the
// test screen its weight (or the internal value chosen as test value), and
// both the state of the selected bucket. The screens present them from the
// live values (screens/bucket_screen_presenter).
#pragma once

#include <cstdint>
#include <string>

namespace unit_link {

// What the value labels of a bucket screen show.
enum class BucketValueView : int16_t {
  ConverterCounts,  // whole numbers, as the unit's converter counts them
  Weights,          // grams shown as kg (or lb) with three decimals; the output buttons follow the unit
};

// "Baan 3 : ijkgewicht gewenst": the selected bucket and its state text; a
// state code past the text table shows its numbered text.
std::string BucketLine(int bucket, int state_code);

// One bucket's value as its screen shows it, with the language's decimal
// separator.
std::string BucketValueText(int16_t value, BucketValueView view, bool pounds, char separator);

}  // namespace unit_link
