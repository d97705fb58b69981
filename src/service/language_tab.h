// The "Taal" tab of the options menu: six language buttons, of which those
// whose message file is in the working directory can be reached; Enter marks
// one, F4 loads it and stays, saying under the buttons which language was
// loaded (or that it was not), F2 loads it and leaves.
#pragma once

#include <cstdint>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace service {

ui::ScreenTable& LanguageTabTable();
// The tab's objects that take language messages.
ScreenLanguage LanguageTabLanguage();

// The tab's handler: returns Tab, Shift+Tab or Esc to the tab menu, and Esc
// after F2 and F3.
int16_t RunLanguageTab(int16_t entry_index);

}  // namespace service
