// The program edit screen ("Wijzig", the first tab of the options menu): the
// 90 programs ten to a page; one program at a time is opened into a form,
// edited, stored or deleted.
#pragma once

#include <cstdint>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& ProgramEditTable();
// The screen's objects that take language messages.
service::ScreenLanguage ProgramEditLanguage();

// The tab's handler: runs until a key leaves the screen and returns it
// (Tab, Shift+Tab, Esc or F2).
int16_t ProgramEditScreen(int16_t entry_index);

// Opens program 10 x page + (key - 520) into the form; returns the table
// index of its button.
int16_t LoadProgramIntoForm(int16_t button_key, int16_t page);
// Stores the form as program 10 x page + (key - 520); returns key - 520.
int16_t SaveFormToProgram(int16_t button_key, int16_t page);
// Reads program 10 x page + (key - 520) into the current-program record;
// 1, or 0 when it has no file.
int16_t ReadProgramRecord(int16_t button_key, int16_t page);

// Whether a program is open with edits typed since it was opened or saved
// (asked before '@' ends the console).
bool ProgramEditHoldsUnsavedEdits();

// What every configuration load sets on this screen: the weight field, the
// bucket count's limit, the unit-dependent fields and the rows that the
// machine's options hide.
void ApplyConfigToProgramEditScreen();
// The unit labels, masks and limits of the fields in the configuration's
// unit, written with the decimal separator (again after a language load).
void ApplyProgramEditUnits();

}  // namespace screens
