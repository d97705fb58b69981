// The options menu (main screen F6): a tab menu over the service screens
// "Wijzig", "Testen", "IJken", "Taal", "Basis" and "Backup".
#pragma once

#include "ui/tab_menu.h"

namespace screens {

ui::TabMenu& OptionsMenu();

}  // namespace screens
