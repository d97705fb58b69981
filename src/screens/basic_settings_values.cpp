#include "screens/basic_settings_values.h"

#include <cstdio>

#include "formats/truncate_clamped.h"
#include "formats/machine_config.h"
#include "formats/weights.h"

namespace screens {
namespace {

constexpr double kGramsPerOunce = 28.349526749;

}  // namespace

std::string ShownSetting(SettingKind kind, uint16_t word, bool pounds, char separator) {
  char text[32];
  if (kind == SettingKind::Time) {
    std::snprintf(text, sizeof text, "%01d%c%02d", word / 1000, separator, (word % 1000) / 10);
  } else if (kind == SettingKind::Weight && pounds) {
    std::snprintf(text, sizeof text, "%.1f", formats::OuncesOf(word));
  } else {
    std::snprintf(text, sizeof text, "%d", word);
  }
  return text;
}

uint16_t MillisecondsFromSeconds(float seconds) {
  // The product is taken in single precision, as the field's value is kept:
  // 0,29 s is 290 ms, not the 289 that a wider product would truncate to.
  const float milliseconds = seconds * 1000.0f;
  return formats::TruncateClamped<uint16_t>(milliseconds);
}

uint16_t GramsFromOunces(float ounces) {
  return formats::TruncateClamped<uint16_t>(static_cast<double>(ounces) * kGramsPerOunce + 0.5);
}

}  // namespace screens
