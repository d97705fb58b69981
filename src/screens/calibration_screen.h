// The calibration screen ("IJken", a tab of the options menu): the converter
// count of every weigh bucket, and for the bucket under the cursor the
// amplifier gain set to 1, the card zero point and card gain, and the
// calibration cycle with the reference weight, all in hand operation only;
// gain, card gain and calibration behind the access code. F4 resets the
// machine.
#pragma once

#include <cstdint>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& CalibrationTable();
// The screen's objects that take language messages.
service::ScreenLanguage CalibrationLanguage();

// The tab's handler: runs until Tab, Shift+Tab or Esc and returns that key.
int16_t CalibrationScreen(int16_t entry_index);

// Shows the rows of the first `visible` buckets (9..16) and hides the rest.
void ShowCalibrationBuckets(int visible);

}  // namespace screens
