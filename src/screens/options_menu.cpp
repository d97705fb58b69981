#include "screens/options_menu.h"

#include <array>

#include "link/status_poll.h"
#include "platform/remote_view.h"
#include "screens/basic_settings_screen.h"
#include "screens/calibration_screen.h"
#include "screens/main_screen.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/backup_tab.h"
#include "service/language_tab.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace screens {
namespace {

struct TabDefinition {
  const char* name;
  ui::TabHandler handler;
  ui::ScreenTable* (*page)();
  int16_t status_page;  // 1 for the screens that show the buckets' values
};

ui::ScreenTable* ProgramEditPage() { return &ProgramEditTable(); }
ui::ScreenTable* TestPage() { return &TestTable(); }
ui::ScreenTable* CalibrationPage() { return &CalibrationTable(); }
ui::ScreenTable* BackupPage() { return &service::BackupTable(); }

// Each entry of the Backup tab ends the console (a backup, a restore, an
// install, the unit's update, the USB stick), which someone at a browser
// must never do to the operator at the machine: the browser may look at
// the tab and leave it, nothing more.
int16_t BackupTabSeenFromTheBrowser(int16_t entry_index) {
  const platform::RemoteKeyGuard guard(
      "the Backup tab is worked only at the console itself: its entries end the console (Tab, Shift+Tab or Esc "
      "leave it)",
      {ui::KEY_TAB, ui::KEY_SHIFT_TAB, ui::KEY_ESC, ui::KEY_F3, ui::KEY_UP, ui::KEY_DOWN, ui::KEY_F1});
  return service::RunBackupTab(entry_index);
}
ui::ScreenTable* BasicSettingsPage() { return &BasicSettingsTable(); }
ui::ScreenTable* LanguagePage() { return &service::LanguageTabTable(); }
ui::ScreenTable* ProductionPage() { return &ProductionTable(); }

// The tabs in their order; screens not built into this console yet have no
// handler and no page.
const TabDefinition kTabs[] = {
    {"Wijzig", ProgramEditScreen, ProgramEditPage, 0},
    {"Testen", TestScreen, TestPage, 1},
    {"IJken", CalibrationScreen, CalibrationPage, 1},
    {"Taal", service::RunLanguageTab, LanguagePage, 0},
    {"Basis", BasicSettingsScreen, BasicSettingsPage, 0},
    {"Backup", BackupTabSeenFromTheBrowser, BackupPage, 0},
    {"Productie", ProductionScreen, ProductionPage, 0},
};

// The status page the active tab needs: page 1 (in turns with the live
// page) only for the bucket screens, so that a walk through the menu costs
// no pack its weight.
void RequestPageOfActiveTab(const ui::TabMenu& menu) {
  const unit_link::PollState& poll = unit_link::ConsolePollState();
  for (std::size_t i = 0; i < std::size(kTabs); ++i) {
    if ((*menu.entries)[i].state != 2) continue;
    if (kTabs[i].status_page == 1 && (poll.page_wanted != 1 || poll.live_between == 0)) {
      unit_link::RequestPageOneBesideLive();
    } else if (kTabs[i].status_page == 0 && poll.page_wanted != 0) {
      unit_link::RequestStatusPage(0);
    }
    return;
  }
}

constexpr std::size_t kTabNameMax = 19;

std::array<ui::TabEntry, 10>& Entries() {
  static std::array<ui::TabEntry, 10> entries = [] {
    std::array<ui::TabEntry, 10> initial{};
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
      ui::CopyText(initial[i].name, kTabNameMax, kTabs[i].name);
      initial[i].handler = kTabs[i].handler;
      initial[i].page = kTabs[i].page != nullptr ? kTabs[i].page() : nullptr;
    }
    initial[0].state = 2;
    return initial;
  }();
  return entries;
}

// Messages 9 to 14 name the first six tabs in their order.
void SetTabNameOfLanguage(uint16_t number, std::string_view text) {
  ui::CopyText(Entries()[static_cast<std::size_t>(number - 9)].name, kTabNameMax, text);
}

// Message 320 names the seventh tab, "Productie".
void SetProductionTabNameOfLanguage(uint16_t, std::string_view text) {
  ui::CopyText(Entries()[6].name, kTabNameMax, text);
}

}  // namespace

ui::TabMenu& OptionsMenu() {
  static ui::TabMenu menu{0, 0, 640, 480, &Entries(), [] { unit_link::RequestStatusPage(0); }};
  return menu;
}

service::ScreenLanguage OptionsMenuLanguage() {
  return {"options menu",
          nullptr,
          {},
          {{9, 14, SetTabNameOfLanguage, kTabNameMax}, {320, 320, SetProductionTabNameOfLanguage, kTabNameMax}}};
}

int16_t OptionsMenuScreen() {
  ui::TabMenu& menu = OptionsMenu();
  for (ui::TabEntry& entry : *menu.entries) entry.state = 0;
  (*menu.entries)[0].state = 2;
  for (;;) {
    RequestPageOfActiveTab(menu);
    if (ui::TabMenuKey(menu, ui::RunActiveTab(menu)) == 0) break;
  }
  ui::DrawScreenBackground();
  RefreshModeButtons();
  return 0;
}

}  // namespace screens
