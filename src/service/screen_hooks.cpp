#include "service/screen_hooks.h"

#include <cstdio>
#include <cstdlib>

namespace service {
namespace {

ScreenHooks hooks;

// Every hook is set at start-up before the first configuration load; one
// asked for without it is a fault of the start-up, not of the operator.
template <typename Hook>
Hook Registered(Hook hook, const char* name) {
  if (hook == nullptr) {
    std::fprintf(stderr, "service: no screen registered for %s\n", name);
    std::abort();
  }
  return hook;
}

}  // namespace

void SetScreenHooks(const ScreenHooks& registered) { hooks = registered; }

ui::ScreenTable& MainScreen() { return Registered(hooks.main_screen, "the main screen")(); }

ui::TabMenu& OptionsMenu() { return Registered(hooks.options_menu, "the options menu")(); }

int16_t AskServicePassword() { return Registered(hooks.ask_service_password, "the service password")(); }

int16_t RequireHandMode(ui::ScreenTable& under) {
  return Registered(hooks.require_hand_mode, "the hand mode guard")(under);
}

}  // namespace service
