// The main operation screen: live production values of the weighing unit,
// the list of the 90 weighing programs ten to a page, and the function keys
// that lead to every other screen.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& MainScreenTable();

// 1 in hand operation, 0 in automatic, as the unit's status last said (or as
// the operator last switched it).
extern int16_t hand_mode;

}  // namespace screens
