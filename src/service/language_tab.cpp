#include "service/language_tab.h"

#include <string_view>

#include "formats/console_files.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "service/languages.h"
#include "service/message_file.h"
#include "service/screen_hooks.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/render.h"
#include "ui/tab_menu.h"

namespace service {

using namespace ui;

namespace {

// A language button whose message file is there.
constexpr int16_t kAvailable = 171;

ScreenTable BuildLanguageTabTable() {
  std::vector<ScreenObject> rows;
  // The six language buttons; their names are written on every visit.
  for (int16_t k = 0; k < static_cast<int16_t>(kLanguages.size()); ++k)
    rows.push_back(ScreenObject(0, OBJ_BUTTON, 260, static_cast<int16_t>(60 + 30 * k), 120, 20));
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 52, 396, 122, 24, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 190, 396, 122, 24, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 328, 396, 122, 24, KEY_F3, "F3 Annuleren"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 466, 396, 122, 24, KEY_F4, "F4 Toepassen"));
  return ScreenTable(rows);
}

const Language* LanguageNamed(std::string_view name) {
  for (const Language& language : kLanguages)
    if (name == language.name) return &language;
  return nullptr;
}

const Language* LanguageOf(const ScreenObject& object) {
  return object.type == OBJ_BUTTON ? LanguageNamed(TextOf(object)) : nullptr;
}

// The table index of the button with the cursor, -1 when no language is
// available.
int16_t cursor = -1;

void ShowCursor(ScreenTable& table) {
  if (cursor >= 0) DrawFocusFrame(table[cursor]);
}

// Names, availability by file, the language in use pressed; the cursor on
// the first available one.
void PrepareButtons(ScreenTable& table) {
  for (std::size_t k = 0; k < kLanguages.size(); ++k)
    CopyText(table[static_cast<int16_t>(k)].text, kMaxText, kLanguages[k].name);
  const std::string in_use = formats::save_record.LanguageFileName();
  cursor = -1;
  for (int16_t i = 0; i < table.size(); ++i) {
    ScreenObject& object = table[i];
    object.redraw = 1;
    const Language* language = LanguageOf(object);
    if (language == nullptr) continue;
    // A language whose file went away since the last visit is no longer
    // reachable.
    object.id = platform::FileExists(language->file) ? kAvailable : 0;
    if (object.id == kAvailable && cursor < 0) cursor = i;
    object.highlight = in_use == language->file ? 2 : 0;
  }
}

void MoveCursor(ScreenTable& table, int step) {
  if (cursor < 0) return;
  table[cursor].redraw = 1;
  DrawTable(table);
  const int16_t count = table.size();
  int16_t i = cursor;
  do {
    i = static_cast<int16_t>((i + step + count) % count);
  } while (table[i].id != kAvailable);
  cursor = i;
  ShowCursor(table);
}

void MarkChosen(ScreenTable& table) {
  for (ScreenObject& object : table) {
    if (LanguageOf(object) == nullptr || object.highlight != 2) continue;
    object.highlight = 0;
    object.redraw = 1;
  }
  if (cursor >= 0) {
    table[cursor].highlight = 2;
    table[cursor].redraw = 1;
  }
  DrawTable(table);
  ShowCursor(table);
}

// The pressed language button, looked for from the cursor on, round the
// table.
const Language* ChosenLanguage(ScreenTable& table) {
  const int16_t count = table.size();
  const int16_t start = cursor >= 0 ? cursor : 0;
  for (int16_t n = 0; n < count; ++n) {
    const ScreenObject& object = table[static_cast<int16_t>((start + n) % count)];
    if (object.highlight == 2 && LanguageOf(object) != nullptr) return LanguageOf(object);
  }
  return nullptr;
}

// Loads the pressed language and keeps it in the save record. The tab names
// may have changed with it, so the bar is drawn again with the page.
void ApplyChosen(ScreenTable& table) {
  CloseMessageFile();
  const Language* language = ChosenLanguage(table);
  if (language == nullptr) return;
  const std::string before = formats::save_record.LanguageFileName();
  LoadLanguage(language->file);
  formats::save_record.SetLanguageFileName(language->file);
  if (before != language->file)
    machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                           machine_events::ServiceKind::LanguageChanged,
                                                           machine_events::AccessLevel::Operator, "",
                                                           {{"taal", before, language->file}}});
  formats::save_changed = 1;
  DrawTabBar(OptionsMenu());
  RedrawTable(table);
  ShowCursor(table);
}

}  // namespace

ScreenTable& LanguageTabTable() {
  static ScreenTable table = BuildLanguageTabTable();
  return table;
}

// The function keys the other tabs share.
namespace {

// F1: what the screen is for and what its keys do (messages 630-633).
const ui::HelpTopic& LanguageTabHelp() {
  static const ui::HelpTopic topic{
      630,
      {
          "Help: taal",
          "De taal van alle schermen.",
          "Pijl omhoog / omlaag: taal aanwijzen. Enter: taal kiezen. F4 Toepassen: gekozen taal laden. F2 Ok: laden en menu verlaten.",
          "F3 Annuleren of Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

ScreenLanguage LanguageTabLanguage() {
  return {"Taal tab", LanguageTabTable, {{6, 6, {201}}, {8, 8, {202}}, {25, 25, {203}}, {26, 26, {204}}}, {HelpPlace(LanguageTabHelp())}};
}

int16_t RunLanguageTab(int16_t /*entry_index*/) {
  const ui::HelpScope help(&LanguageTabHelp());
  ScreenTable& table = LanguageTabTable();
  PrepareButtons(table);
  DrawTable(table);
  ShowCursor(table);
  for (;;) {
    const int16_t key = ReadKey(0);
    switch (key) {
      case KEY_TAB:
      case KEY_SHIFT_TAB:
      case KEY_ESC:
        return key;
      case KEY_F3:
        return KEY_ESC;
      case KEY_UP:
        MoveCursor(table, -1);
        break;
      case KEY_DOWN:
        MoveCursor(table, +1);
        break;
      case KEY_ENTER:
        MarkChosen(table);
        break;
      case KEY_F4:
        ApplyChosen(table);
        break;
      case KEY_F2:
        ApplyChosen(table);
        return KEY_ESC;
      case KEY_NONE:
        DrawTable(table);
        break;
      default:
        break;
    }
  }
}

}  // namespace service
