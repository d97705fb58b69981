// A command for the unit that the queue refused: the unit has not answered
// for the link-down limit (or communication is off), so it never went out.
// The operator is told in a box over the screen, and the audit trail keeps
// it as refused, never as sent.
#pragma once

#include <string>

#include "link/machine_events.h"
#include "ui/screen_object.h"

namespace screens {

// `message`: the box's text (which says what did not happen).
void TellCommandRefused(ui::ScreenTable& under, int message, const std::string& command,
                        machine_events::AccessLevel access = machine_events::AccessLevel::Operator);

}  // namespace screens
