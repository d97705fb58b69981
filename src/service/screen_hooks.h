// What the service functions ask of the operator screens above them. The
// Info window and the configuration pages open over the main screen, the
// "Taal" and "Backup" tabs lie in the options menu, and the pages and the
// backup actions use the screens' guards; service knows none of them, so the
// screens register these answers at start-up (screens/service_connections).
// What a configuration load or a language load sets on each screen is
// registered beside the step that runs it (apply_config.h, languages.h,
// language_targets.h).
#pragma once

#include <cstdint>

#include "ui/screen_object.h"
#include "ui/tab_menu.h"

namespace service {

struct ScreenHooks {
  // The main screen: drawn again when the Info window or the pages close,
  // and under the boxes of a configuration or language load when no other
  // screen is shown.
  ui::ScreenTable& (*main_screen)() = nullptr;
  // The options menu, whose tab bar a tab draws again.
  ui::TabMenu& (*options_menu)() = nullptr;
  // The service password before the configuration pages: 1 when given.
  int16_t (*ask_service_password)() = nullptr;
  // "Mag alleen in handbediening" over the table outside hand operation;
  // returns the hand flag.
  int16_t (*require_hand_mode)(ui::ScreenTable& under) = nullptr;
};

void SetScreenHooks(const ScreenHooks& hooks);

ui::ScreenTable& MainScreen();
ui::TabMenu& OptionsMenu();
int16_t AskServicePassword();
int16_t RequireHandMode(ui::ScreenTable& under);

}  // namespace service
