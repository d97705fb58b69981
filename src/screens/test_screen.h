// The test screen ("Testen", a tab of the options menu): the weight in every
// weigh bucket; in hand operation the bucket under the cursor is switched on
// or off, discharged or tared, and the flap, the discharges and the continue
// outputs of lanes A and B are driven; F4 opens the over-weight statistics.
// With TestInfo the unit can be told to report another internal value per
// bucket in place of the weight (Alt + digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& TestTable();
// The screen's objects and the test value names (192..207), which take
// language messages.
service::ScreenLanguage TestScreenLanguage();

// The tab's handler: runs until Tab or Shift+Tab (returned) or Esc or F2
// (27 returned).
int16_t TestScreen(int16_t entry_index);

// Shows the rows of the first `visible` buckets (9..16) and hides the rest.
void ShowTestBuckets(int visible);
// The number and name of the test value, shown only with TestInfo.
void ShowTestValueChoice(bool shown);
// "kg" or "lb" beside the weights.
void SetTestWeightUnit(const char* unit);
// After a language load: "lb" beside the weights when the machine weighs in
// pounds.
void ShowTestUnitOfLanguage(char old_separator);

// The names of the test values, slots 0..15 (the screen offers the first
// 12); a language replaces them while TestInfo is on. Cut to 49 characters.
constexpr int kTestValueNameSlots = 16;
void SetTestValueName(int index, std::string_view name);
const std::string& TestValueName(int index);  // empty outside 0..15

}  // namespace screens
