// The Info window (main screen F3): supplier, the weighing unit's software
// version, variant and date, machine number, calibration check and counter,
// the console's version, the reference weight and the number of lanes. Its
// presenter shows the unit's values as the status poll brings them from
// status page 1.
#pragma once

#include <cstdint>
#include <string>

#include "service/language_targets.h"
#include "ui/help_window.h"
#include "ui/screen_object.h"

namespace service {

ui::ScreenTable& InfoWindowTable();
// The window's objects that take language messages.
ScreenLanguage InfoWindowLanguage();
// The Info window's help (F1).
const ui::HelpTopic& InfoWindowHelp();

}  // namespace service

namespace service {

// Main screen F3. Returns the key that closed the window (Esc or F2).
int16_t RunInfoWindow();

// The console's version line ("05.07/<protocol>/<buckets>"), set at start-up.
void ShowConsoleVersion(const std::string& text);

// Registers the presenter of the unit's system values and the window's step
// of every configuration load, its reference weight and lanes (start-up).
void RegisterInfoWindowPresenter();

}  // namespace service
