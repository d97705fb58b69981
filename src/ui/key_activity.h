// When a person last gave the console a key (or a finger): for what must
// happen after the keys have rested a while, such as a named user's
// log-out after the idle time.
#pragma once

#include <cstdint>

namespace ui {

// The console's monotonic milliseconds of the last key taken from the
// keyboard, a finger or the browser view; 0 before the first.
int64_t LastKeyMs();

}  // namespace ui
