#include "formats/weights.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace formats {
namespace {

long Trunc(double value) { return static_cast<long>(std::trunc(value)); }

}  // namespace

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
  const float remainder = v - static_cast<float>(whole);
  const double scaled = std::trunc(static_cast<double>(remainder) * multiplier);
  const int fraction = static_cast<int>(std::min(std::fabs(scaled), 99999.0));
  // A value between -1 and 0 keeps its minus sign in front of the 0; a value
  // that shows as zero gets none.
  const bool negative_below_one = value < 0 && whole == 0 && fraction != 0;
  return fmt::format("{}{}{}{:0{}}", negative_below_one ? "-" : "", whole, separator, fraction, fraction_digits);
}

std::string FormatThousands(uint32_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string FormatSetWeight(uint16_t weight, bool pounds, bool grams, const WeightStyle& style) {
  if (!pounds && grams) return FormatWeight(weight / 1000, weight % 1000, style);
  if (!pounds) return fmt::format("{:6} kg ", static_cast<long>(weight >> 5));
  if (grams) {
    const long x = Trunc(weight * kPoundsPerKilogram);
    return FormatWeight(x / 1000, x % 1000, style);
  }
  const long y = Trunc(weight * 10 * kPoundsPerKilogram) >> 5;
  return fmt::format("{:6} lb ", Trunc(y / 10.0 + 0.5));
}

std::string FormatDeliveredWeight(uint16_t weight, bool pounds, bool grams, bool round, int scale_interval,
                                  const WeightStyle& style) {
  long divisor = 1000;
  int32_t v = 0;
  if (grams) {
    v = pounds ? static_cast<int32_t>(Trunc(weight * kPoundsPerKilogram)) : weight;
  } else {
    divisor = 10;
    v = pounds ? static_cast<int32_t>(Trunc(weight * 10 * kPoundsPerKilogram)) : weight * 10;
    v = (v >> 5) * 100;
  }
  // Rounded to the scale interval; an interval of 0 (not configured) leaves
  // the weight as it is instead of dividing by zero.
  if (round && scale_interval > 0) v = ((v + scale_interval / 2) / scale_interval) * scale_interval;
  if (!grams) v /= 100;
  return FormatWeight(v / divisor, v % divisor, style);
}

std::string FormatOverweight(int16_t grams, bool pounds) {
  if (grams < -9999 || grams > 30000) return "#####";
  if (pounds) return fmt::format("{:4.1f}", grams * kPoundsPerKilogram / 1000 * kOuncesPerPound);
  return fmt::format("{:5}", grams);
}

std::string NotLiveText(std::string_view shown) {
  std::string text(shown);
  for (char& c : text)
    if ((c >= '0' && c <= '9') || c == '#') c = '-';
  return text;
}

}  // namespace formats
