// The role check before a protected action, for every folder that takes
// one (the screens, the configuration pages, the language and backup tabs):
// the screens register the console's check at start-up; without one (users
// off, a test of a single screen) every action is permitted.
#pragma once

#include "users/roles.h"

namespace users {

using PermissionCheck = bool (*)(Action action);
void SetPermissionCheck(PermissionCheck check);

// Whether the action may go on; a refusal has been told on the screen.
bool Permitted(Action action);

}  // namespace users
