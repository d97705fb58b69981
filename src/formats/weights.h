// Weights as the console shows them: from the unit's whole grams (or 1/32 kg
// in an accumulation program) to the texts of the screens, in kilograms or
// pounds, with the language's decimal separator. Every rule of rounding and
// truncation the screens follow is here, in one place, so that one table
// test pins them (tests/formats/weights_test.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

// Pounds per kilogram and ounces per pound, as the console has always taken
// them.
constexpr double kPoundsPerKilogram = 2.20462234;
constexpr double kOuncesPerPound = 16.0;

// ---- Conversions between the unit's grams and the display unit ----------
// Each rule below is the one place the pound factor is applied; the screens
// that load, show and save weights go through them.

// Kilograms (or grams) as pounds (or thousandths of a pound), and back.
inline double PoundsOf(double kilograms) { return kilograms * kPoundsPerKilogram; }
inline double KilogramsOf(double pounds) { return pounds / kPoundsPerKilogram; }

// trunc(grams x 2.20462234): thousandths of a pound, in extended precision
// as a form loads its weights. Also kg x 32 to lb x 32 for an accumulation.
long PoundThousandths(long grams);
// Thousandths of the display unit: the grams themselves, or the above.
long DisplayThousandths(long grams, bool pounds);
// A weight in kg or lb as a number to show with decimals.
double DisplayUnits(long grams, bool pounds);
// Ounces of a small weight in grams (a tolerance, a set-up weight).
double OuncesOf(long grams);
// Tenths of an ounce, rounded: trunc((grams x 2.20462234 x 16 + 50) / 100).
long OunceTenths(long grams);
// Whole grams of thousandths of a pound (or whole kg of whole lb), rounded
// to the nearest: trunc(x / 2.20462234 + 0.5).
long RoundedFromPounds(double pound_value);

// What the program form stores of a value typed in the display unit: the
// text is parsed into a single-precision float and every intermediate
// result is rounded to single precision before the last truncation (2,675
// kg is stored as 2675 g).
//   normal target, kg: trunc(kg x 1000); lb: trunc((lb / k + 0.0005) x 1000)
long TypedTargetGrams(float value, bool pounds);
//   accumulation target in whole kg: trunc(kg); lb: trunc(lb / k + 0.5)
long TypedAccumulationKilograms(float value, bool pounds);
//   tolerance typed in ounces: trunc(oz x 1000 / k / 16 + 0.5)
long TypedOunceGrams(float ounces);
//   largest bucket weight, kg: trunc(kg x 1000); lb: trunc((lb + 0.05) / k x 1000)
long TypedMaxBucketGrams(float value, bool pounds);

// How a weight is written: whole and fraction with the language's separator
// and the unit after it. Before a language or configuration set it, a weight
// reads "1,250 kg" whatever the unit.
struct WeightStyle {
  enum class Kind { Initial, Grams, Tenths };
  Kind kind = Kind::Initial;
  char separator = ',';
  const char* unit = "kg";
};

// "1,250 kg " (thousandths) or "   1,2 kg " (tenths), as the style says.
std::string FormatWeight(long whole, long fraction, const WeightStyle& style);

// A decimal with 1, 2 or 3 decimals after the separator, rounded half away
// from zero at the last of them, its whole part held to 16 bits as the
// console always held it; a value between -1 and 0 keeps its minus sign.
std::string FormatDecimal(float value, int decimals, char separator);

// 1234567 -> "1.234.567".
std::string FormatThousands(uint32_t value);

// The set weight (status word 76) in the units of the machine and program:
// `grams` for a program weighing in grams, else whole kilograms x 32.
std::string FormatSetWeight(uint16_t weight, bool pounds, bool grams, const WeightStyle& style);

// The weight of the last pack, rounded to the scale interval when asked.
std::string FormatDeliveredWeight(uint16_t weight, bool pounds, bool grams, bool round, int scale_interval,
                                  const WeightStyle& style);

// An average over-weight in grams (ounces in pound mode); "#####" when the
// unit reports something out of range.
std::string FormatOverweight(int16_t grams, bool pounds);

// A value shown while the unit does not answer: its digits (and the "#" of
// a value out of range) become dashes, blanks, separators and units stay, so
// "1,250 kg" reads "-,--- kg" in the same place.
std::string NotLiveText(std::string_view shown);

}  // namespace formats
