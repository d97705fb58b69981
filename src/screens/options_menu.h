// The options menu (main screen F6): a tab menu over the service screens
// "Wijzig", "Testen", "IJken", "Taal", "Basis", "Backup" and "Productie"
// (the production record). A tab whose
// screen is not there has no handler, and Tab passes over it.
#pragma once

#include <cstdint>

#include "service/language_targets.h"
#include "ui/tab_menu.h"

namespace screens {

ui::TabMenu& OptionsMenu();
// The tab names, which take language messages.
service::ScreenLanguage OptionsMenuLanguage();

// Runs the menu from its first tab until a tab's screen leaves it; then the
// main screen is drawn again. Returns 0.
int16_t OptionsMenuScreen();

}  // namespace screens
