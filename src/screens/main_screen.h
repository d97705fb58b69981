// The main operation screen: live production values of the weighing unit,
// the list of the 90 weighing programs ten to a page, and the function keys
// that lead to every other screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/weighing_program.h"
#include "service/language_targets.h"
#include "ui/help_window.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& MainScreenTable();

// 1 in hand operation, 0 in automatic, as the unit's status last said (or as
// the operator last switched it).
extern int16_t hand_mode;

struct MainScreenState {
  int16_t running_program = -1;  // zero-based number of the program last started, -1 none
  int16_t program_page = -1;     // page of the list shown (0..8), -1 until read from the caption
  int16_t list_cursor = -1;      // table index of the program button with the cursor
};
extern MainScreenState main_screen_state;

// One pass of the screen's key loop; always returns 1.
int16_t RunMainScreen();
// Hand/automatic and emptying buttons from the unit's status word 2.
void RefreshModeButtons();
// Hand operation as the screen shows it: as the operator last switched it
// while the unit has not yet confirmed the switch, else as the unit's
// status says.
bool HandModeShown();
// Asks whether to start the program of the button key on the page and, on
// "Ja", makes it the running program. 1 when it was started.
int16_t SelectProgram(int16_t key, int16_t page);
void PreviousProgramPage(ui::ScreenTable& table, int16_t& page);
void NextProgramPage(ui::ScreenTable& table, int16_t& page);
// The running program was saved with another target weight: from its next
// pack it is weighed to that, so the production record starts a new run.
void AnnounceRunningProgramSaved(const formats::WeighingProgram& program);
// At start-up: the program that ran before, as the save file names it.
void RestoreRunningProgram();
// The texts of the note under the running program: message 318 while the
// unit does not have it yet, 319 once the console gave up sending it.
void SetDeliveryNoteText(int message, std::string_view text);

// The screen's objects and places that take language messages: the page
// caption's format, the over-weight caption, the delivery notes.
service::ScreenLanguage MainScreenLanguage();
// The main screen's help (F1).
const ui::HelpTopic& MainScreenHelp();
// What every configuration load sets here: without discharge to lane B the
// screen shows lane A only.
void ApplyConfigToMainScreen();
// Shows lane B's column (the unit packs there while Losb hides it); the
// next configuration load without Losb hides it again.
void ShowLaneBColumn();
// After a language load: the two weight displays in pounds (when the
// machine weighs in pounds) and with the language's decimal separator in
// place of `old_separator`.
void ShowWeightsOfLanguage(char old_separator);
// Registers the presenter that shows the unit's live values on the main
// screen (start-up).
void RegisterMainScreenPresenter();

}  // namespace screens
