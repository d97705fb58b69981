// The guard of the service actions that may only run in hand operation.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace screens {

// Shows "Mag alleen in handbediening" over `under` outside hand operation.
// Returns the hand flag.
int16_t RequireHandMode(ui::ScreenTable& under);

}  // namespace screens
