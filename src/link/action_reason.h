// The reason for a change, where the plant asks for one (a program edit, a
// configuration change, a count set or reset): given before the action,
// put into the next service action of those kinds that is announced, as its
// change "reason", and forgotten then. A reason never given to an action
// (the operator left without saving) is forgotten when the next is given.
#pragma once

#include <string>
#include <vector>

#include "link/machine_events.h"

namespace machine_events {

void GiveReason(std::vector<ServiceKind> kinds, std::string reason);
void ForgetReason();

}  // namespace machine_events
