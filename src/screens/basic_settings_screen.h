// The basic settings screen ("Basis", a tab of the options menu): six
// machine-wide settings that the weighing unit keeps in its settings block.
// They are read from the unit on every opening, and shown only once this
// opening's read has come in; "F4 Toepassen" and "F2 Ok" write the values the
// operator changed back value by value and copy the six into every program
// file; F4 says on the line under the fields whether every changed value
// went out. Nothing is written before the values are known, nor when none
// changed.
#pragma once

#include <array>
#include <cstdint>

#include "screens/basic_settings_apply.h"
#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& BasicSettingsTable();
// The screen's objects that take language messages.
service::ScreenLanguage BasicSettingsLanguage();

// The tab's handler: returns Tab or Shift+Tab, or 27 after Esc, F3 and F2.
int16_t BasicSettingsScreen(int16_t entry_index);
// Whether values were typed that have not all gone to the unit (asked
// before '@' ends the console).
bool BasicSettingsHoldUnsavedEdits();

// Writes the fields the operator changed to the unit, one value at a time. A
// value the unit did not execute is named to the operator and ends the
// sequence: 0. 1 when all of them were executed.
int16_t SendBasicSettings();

// What every configuration load sets here: the two weights in grams or in
// ounces, with their masks, checks and range labels.
void ApplyConfigToBasicSettingsScreen(bool pounds);

}  // namespace screens
