/*
 * Converts weights between grams and pound or ounce units and formats them for display.
 * Conversions into integers go through TruncateClamped, so values out of range stop at the limits
 * of long instead of overflowing. The Typed* functions turn what an operator typed into stored
 * grams or kilograms, rounding to float after every step as saving does. The Format* functions
 * build display strings with fmt, and most of them end in FormatWeight with a whole and a fraction
 * part.
 */
#include "formats/weights.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "formats/truncate_clamped.h"

namespace formats {
namespace {

// A plain cast toward zero, with no clamping: -2.7 gives -2.
long Trunc(double value) { return static_cast<long>(std::trunc(value)); }

// Saving rounds every intermediate result to single precision.
float Single(double value) { return static_cast<float>(value); }
// The float is widened to long double before clamping, so the conversion cannot overflow long.
long TruncSingle(float value) { return TruncateClamped<long>(value); }

}  // namespace

// The product is formed in long double before truncation, so a large gram count does not overflow
// before it is clamped.
long PoundThousandths(long grams) { return TruncateClamped<long>(grams * static_cast<long double>(kPoundsPerKilogram)); }

// In metric units the grams already are thousandths of a kilogram, so they pass through unchanged.
long DisplayThousandths(long grams, bool pounds) { return pounds ? PoundThousandths(grams) : grams; }

double DisplayUnits(long grams, bool pounds) { return (pounds ? PoundsOf(grams) : grams) / 1000.0; }

double OuncesOf(long grams) { return PoundsOf(grams) * kOuncesPerPound / 1000; }

// Adding 50 before dividing by 100 rounds half up for positive values. For example, a product of
// 1234.5 gives (1234.5 + 50) / 100 = 12.845, which truncates to 12.
long OunceTenths(long grams) {
  return TruncateClamped<long>((grams * static_cast<long double>(kPoundsPerKilogram) * 16 + 50) / 100);
}

// Adding 0.5 and truncating rounds positive values to the nearest whole: 2.6 gives 3.1, which
// gives 3.
long RoundedFromPounds(double pound_value) { return TruncateClamped<long>(KilogramsOf(pound_value) + 0.5); }

// In pounds, 0.0005 kg is added before scaling, so a kilogram figure of 1.2345 becomes 1235 g. In
// kilograms the value is only scaled and truncated: 1.5 gives 1500.
long TypedTargetGrams(float value, bool pounds) {
  if (pounds) return TruncSingle(Single(Single(Single(KilogramsOf(value)) + 0.0005) * 1000));
  return TruncSingle(Single(value * 1000.0f));
}

// A value typed in pounds is rounded to the nearest kilogram; a value typed in kilograms is
// truncated.
long TypedAccumulationKilograms(float value, bool pounds) {
  return pounds ? TruncSingle(Single(Single(KilogramsOf(value)) + 0.5)) : TruncSingle(value);
}

// Each intermediate is rounded to float, and 0.5 is added before the final truncation.
long TypedOunceGrams(float ounces) {
  return TruncSingle(Single(Single(Single(Single(ounces * 1000.0f) / kPoundsPerKilogram) / 16) + 0.5));
}

// 0.05 is added to the typed pounds before conversion, and the result is truncated.
long TypedMaxBucketGrams(float value, bool pounds) {
  if (pounds) return TruncSingle(Single(Single(KilogramsOf(Single(value + 0.05f))) * 1000));
  return TruncSingle(Single(value * 1000.0f));
}

// Initial casts both parts to int and appends " kg". Grams pads the fraction to three digits,
// while Tenths pads the whole part to width four and shows one fraction digit. Both end in the
// style's unit and a space. The final return is reached only for a kind outside the three cases.
std::string FormatWeight(long whole, long fraction, const WeightStyle& style) {
  switch (style.kind) {
    case WeightStyle::Kind::Initial:
      return fmt::format("{},{:03} kg", static_cast<int>(whole), static_cast<int>(fraction));
    case WeightStyle::Kind::Grams:
      return fmt::format("{}{}{:03} {} ", whole, style.separator, fraction, style.unit);
    case WeightStyle::Kind::Tenths:
      return fmt::format("{:4}{}{:01} {} ", whole, style.separator, fraction, style.unit);
  }
  return {};
}

// Any decimals other than 2 or 3 formats with one digit. Rounding is added away from zero before
// truncation: 2.5 becomes 2.55, giving whole 2 and fraction 5, so "2,5" with ','.
std::string FormatDecimal(float value, int decimals, char separator) {
  float rounding = 0.05f;
  int multiplier = 10;
  int fraction_digits = 1;
  if (decimals == 2) {
    rounding = 0.005f;
    multiplier = 100;
    fraction_digits = 2;
  } else if (decimals == 3) {
    rounding = 0.0005f;
    multiplier = 1000;
    fraction_digits = 3;
  }
  float v = value > 0 ? value + rounding : value - rounding;
  // The whole part is a 16-bit number, as it always was on the console.
  const float clamped = std::clamp(v, -32768.0f, 32767.0f);
  const auto whole = static_cast<int16_t>(std::trunc(clamped));
  // The remainder is taken from the unclamped value; the fraction below is capped at 99999 digits'
  // worth.
  const float remainder = v - static_cast<float>(whole);
  const double scaled = std::trunc(static_cast<double>(remainder) * multiplier);
  const int fraction = static_cast<int>(std::min(std::fabs(scaled), 99999.0));
  // A value between -1 and 0 keeps its minus sign in front of the 0; a value
  // that shows as zero gets none.
  const bool negative_below_one = value < 0 && whole == 0 && fraction != 0;
  // -0.3 becomes -0.35, with whole 0 and fraction 3, so the result is "-0,3".
  return fmt::format("{}{}{}{:0{}}", negative_below_one ? "-" : "", whole, separator, fraction, fraction_digits);
}

// A '.' is inserted wherever the digits left to copy are a multiple of three: 1234567 gives
// "1.234.567", and 999 stays "999".
std::string FormatThousands(uint32_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

// There are four cases. Kilograms with grams splits the weight into kilograms and grams. Kilograms
// without grams treats the weight as kilograms × 32: 320 gives "    10 kg ". The pound cases
// convert first, and whole pounds are taken at tenths and rounded.
std::string FormatSetWeight(uint16_t weight, bool pounds, bool grams, const WeightStyle& style) {
  if (!pounds && grams) return FormatWeight(weight / 1000, weight % 1000, style);
  if (!pounds) return fmt::format("{:6} kg ", static_cast<long>(weight >> 5));
  if (grams) {
    const long x = Trunc(PoundsOf(weight));
    return FormatWeight(x / 1000, x % 1000, style);
  }
  const long y = Trunc(PoundsOf(weight * 10)) >> 5;
  return fmt::format("{:6} lb ", Trunc(y / 10.0 + 0.5));
}

// In grams, the value is split by 1000. Otherwise it is scaled ×10, divided by 32 and held ×100
// while rounding, then brought back to tenths. For example, 320 in kilograms gives 3200 >> 5 =
// 100, then 10000, then 100, so whole 10 and fraction 0. With grams 12347 and interval 5: (12347 +
// 2) / 5 × 5 = 12345.
std::string FormatDeliveredWeight(uint16_t weight, bool pounds, bool grams, bool round, int scale_interval,
                                  const WeightStyle& style) {
  long divisor = 1000;
  int32_t v = 0;
  if (grams) {
    v = pounds ? static_cast<int32_t>(Trunc(PoundsOf(weight))) : weight;
  } else {
    divisor = 10;
    v = pounds ? static_cast<int32_t>(Trunc(PoundsOf(weight * 10))) : weight * 10;
    v = (v >> 5) * 100;
  }
  // Rounded to the scale interval; an interval of 0 (not configured) leaves
  // the weight as it is instead of dividing by zero.
  if (round && scale_interval > 0) v = ((v + scale_interval / 2) / scale_interval) * scale_interval;
  if (!grams) v /= 100;
  return FormatWeight(v / divisor, v % divisor, style);
}

// Values outside -9999..30000 show as "#####". Pounds are shown in ounces with one decimal, and
// grams right-aligned in five columns.
std::string FormatOverweight(int16_t grams, bool pounds) {
  if (grams < -9999 || grams > 30000) return "#####";
  if (pounds) return fmt::format("{:4.1f}", PoundsOf(grams) / 1000 * kOuncesPerPound);
  return fmt::format("{:5}", grams);
}

// Keeps the length, separators and units, but blanks every digit and '#': "12,345 kg" becomes
// "--,--- kg".
std::string NotLiveText(std::string_view shown) {
  std::string text(shown);
  for (char& c : text)
    if ((c >= '0' && c <= '9') || c == '#') c = '-';
  return text;
}

}  // namespace formats
