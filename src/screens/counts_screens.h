// The counts pop-ups of the main screen: "Aantallen instellen" (F4) sets the
// packs still to make on lanes A and B; "Aantal verpakt nulstellen" (F5)
// resets the packed counters.
#pragma once

#include <cstdint>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& CountsTable();
ui::ScreenTable& ResetCountsTable();
// The pop-ups' objects that take language messages.
service::ScreenLanguage CountsLanguage();
service::ScreenLanguage ResetCountsLanguage();

int16_t CountsScreen();
// Whether counts were typed in the open window (asked before '@' ends the
// console).
bool CountsHoldUnsavedEdits();
int16_t ResetCountsScreen();

}  // namespace screens
