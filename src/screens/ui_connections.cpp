#include "screens/ui_connections.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "screens/basic_settings_screen.h"
#include "screens/counts_screens.h"
#include "screens/main_screen.h"
#include "screens/options_menu.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "formats/weighing_program.h"
#include "formats/machine_config.h"
#include "formats/weights.h"
#include "ui/page_label.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"
#include "ui/screen_object.h"
#include "ui/tab_menu.h"

namespace screens {
namespace {

// The caption of program button Alt+n on the page the caption (object 132)
// names: the program's number and target weight, read from its file on
// every draw, and its name beside the button. Reading the file makes it the
// current program, as drawing the buttons always has.
ui::ProgramButtonText ProgramButtonFromFile(ui::ScreenTable& table, const ui::ScreenObject& button) {
  std::string label;
  ui::GetObjectText(table, 132, label);
  int page = ui::ScanPageLabel(label);
  if (page < 1) page = 1;
  const int file_number = (page - 1) * 10 + (button.key - 520);

  ui::ProgramButtonText text;
  text.name = std::string(20, ' ');
  char caption[48];
  const auto program = formats::ReadProgramFile(file_number);
  if (!program) {
    std::snprintf(caption, sizeof caption, "%02d", file_number + 1);
    text.caption = caption;
    return text;
  }
  // The button reads its program for itself: drawing a page of buttons
  // leaves the running program's record as it was.
  text.name = program->ButtonText();
  const uint16_t w = program->targetWeight;
  const char sep = ui::DecimalSeparator();
  if (formats::machine_config.Lbs != 0) {
    const long v = formats::PoundThousandths(w);
    if (program->IsAccumulation()) {
      std::snprintf(caption, sizeof caption, "%02d %4ld lb", file_number + 1, v >> 5);
    } else {
      std::snprintf(caption, sizeof caption, "%02d %3ld%c%03ld lb", file_number + 1, v / 1000, sep, v % 1000);
    }
  } else if (program->IsAccumulation()) {
    std::snprintf(caption, sizeof caption, "%02d %4ld kg", file_number + 1, static_cast<long>(w >> 5));
  } else {
    std::snprintf(caption, sizeof caption, "%02d %2u%c%03u kg", file_number + 1, w / 1000u, sep, w % 1000u);
  }
  text.caption = caption;
  return text;
}

}  // namespace

void ConnectScreensToUi() {
  static bool connected = false;
  if (connected) return;
  connected = true;
  ui::SetProgramButtonSource(ProgramButtonFromFile);
  ui::AddUnsavedEditsHook(ProgramEditHoldsUnsavedEdits);
  ui::AddUnsavedEditsHook(BasicSettingsHoldUnsavedEdits);
  ui::AddUnsavedEditsHook(CountsHoldUnsavedEdits);
  ui::AddUnsavedEditsHook(ProductionHoldsUnsavedEdits);
  ui::SetBackgroundHook([] {
    for (ui::ScreenObject& object : MainScreenTable()) object.redraw = 1;
  });
  ui::AddRestoreHook([](ui::ScreenTable& under) {
    if (&under != &MainScreenTable()) return false;
    ui::DrawScreenBackground();
    ui::DrawTable(under);
    return true;
  });
  // Every other screen under a pop-up is a tab of the options menu.
  ui::SetDefaultRestore([](ui::ScreenTable& under) {
    ui::DrawTabBar(OptionsMenu());
    ui::RedrawTable(under);
  });
}

}  // namespace screens
