// The configuration pages "Config (1)" to "Config (3)".
#pragma once

#include <vector>

#include "service/language_targets.h"
#include "ui/help_window.h"
#include "ui/screen_object.h"

namespace service {

ui::ScreenTable& ConfigPage1();
ui::ScreenTable& ConfigPage2();
ui::ScreenTable& ConfigPage3();
bool IsConfigPage(const ui::ScreenTable& table);
// The pages' objects that take language messages, one entry a page.
std::vector<ScreenLanguage> ConfigPagesLanguage();
// The pages' help (F1), shown on all three.
const ui::HelpTopic& ConfigPagesHelp();
// A configuration page under a pop-up is drawn again without a tab bar.
void ConnectConfigPagesToUi();
// Whether the open pages hold values typed since they opened or were last
// saved (asked before '@' ends the console).
bool ConfigPagesHoldUnsavedEdits();

// Info window F5: the service password, then the pages from Config (1),
// paged round with PgUp/PgDn, until they are left with F2 (saved), F3 or Esc.
void RunConfigPages();

// Edits one page: -1 for PgUp, +1 for PgDn, 0 when the pages were left
// (saved or not). Ctrl+F1 saves and sends the configuration and stays.
int16_t EditConfigPage(ui::ScreenTable& page);

}  // namespace service
