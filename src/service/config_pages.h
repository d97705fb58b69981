// The configuration pages "Config (1)" to "Config (3)".
#pragma once

#include "ui/screen_object.h"

namespace service {

ui::ScreenTable& ConfigPage1();
ui::ScreenTable& ConfigPage2();
ui::ScreenTable& ConfigPage3();
bool IsConfigPage(const ui::ScreenTable& table);

}  // namespace service
