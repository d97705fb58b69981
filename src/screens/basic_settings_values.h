// The six basic settings as the weighing unit keeps them (milliseconds,
// grams, a count) and as the "Basis" tab shows them: times in seconds with
// two decimals, weights in grams or, on a pound machine, in ounces.
#pragma once

#include <cstdint>
#include <string>

namespace screens {

enum class SettingKind { Time, Weight, Count };

// The text of a field from the unit's word. Times use the separator given;
// ounces are printed with a point, as the console always showed them.
std::string ShownSetting(SettingKind kind, uint16_t word, bool pounds, char separator);

// What goes back to the unit from a field: seconds x 1000 and ounces x
// 28.349526749 rounded to whole grams; both truncated toward zero and kept
// within the unit's 16-bit word.
uint16_t MillisecondsFromSeconds(float seconds);
uint16_t GramsFromOunces(float ounces);

}  // namespace screens
