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
