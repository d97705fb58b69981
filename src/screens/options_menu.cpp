#include "screens/options_menu.h"

#include <array>

#include "screens/basic_settings_screen.h"
#include "screens/calibration_screen.h"
#include "screens/main_screen.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/backup_tab.h"
#include "service/language_tab.h"
#include "ui/render.h"

namespace screens {
namespace {

struct TabDefinition {
  const char* name;
  ui::TabHandler handler;
  ui::ScreenTable* (*page)();
};

ui::ScreenTable* ProgramEditPage() { return &ProgramEditTable(); }
ui::ScreenTable* TestPage() { return &TestTable(); }
ui::ScreenTable* CalibrationPage() { return &CalibrationTable(); }
ui::ScreenTable* BackupPage() { return &service::BackupTable(); }
ui::ScreenTable* BasicSettingsPage() { return &BasicSettingsTable(); }
ui::ScreenTable* LanguagePage() { return &service::LanguageTabTable(); }
ui::ScreenTable* ProductionPage() { return &ProductionTable(); }

// The tabs in their order; screens not built into this console yet have no
// handler and no page.
const TabDefinition kTabs[] = {
    {"Wijzig", ProgramEditScreen, ProgramEditPage},
    {"Testen", TestScreen, TestPage},
    {"IJken", CalibrationScreen, CalibrationPage},
    {"Taal", service::RunLanguageTab, LanguagePage},
    {"Basis", BasicSettingsScreen, BasicSettingsPage},
    {"Backup", service::RunBackupTab, BackupPage},
    {"Productie", ProductionScreen, ProductionPage},
};

std::array<ui::TabEntry, 10>& Entries() {
  static std::array<ui::TabEntry, 10> entries = [] {
    std::array<ui::TabEntry, 10> initial{};
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
      ui::CopyText(initial[i].name, 19, kTabs[i].name);
      initial[i].handler = kTabs[i].handler;
      initial[i].page = kTabs[i].page != nullptr ? kTabs[i].page() : nullptr;
    }
    initial[0].state = 2;
    return initial;
  }();
  return entries;
}

}  // namespace

ui::TabMenu& OptionsMenu() {
  static ui::TabMenu menu{0, 0, 640, 480, &Entries()};
  return menu;
}

int16_t OptionsMenuScreen() {
  ui::TabMenu& menu = OptionsMenu();
  for (ui::TabEntry& entry : *menu.entries) entry.state = 0;
  (*menu.entries)[0].state = 2;
  while (ui::TabMenuKey(menu, ui::RunActiveTab(menu)) != 0) {
  }
  ui::DrawScreenBackground();
  RefreshModeButtons();
  return 0;
}

}  // namespace screens
