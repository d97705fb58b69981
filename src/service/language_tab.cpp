#include "service/language_tab.h"

#include <algorithm>
#include <string>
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
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/tab_menu.h"
#include "ui/touch.h"
#include "users/permission.h"

namespace service {

using namespace ui;

namespace {

// A language button whose message file is there.
constexpr int16_t kAvailable = 171;
// Beside each language button: the file found, or why it cannot be chosen.
constexpr int16_t kFileLine = 172;
// Under the buttons while a language has no file: the directory searched.
constexpr int16_t kDirectoryLine = 173;

constexpr int MSG_NO_LANGUAGE_FILE = 700;
constexpr int MSG_SEARCHED_IN = 701;
constexpr int MSG_NO_LANGUAGE_TO_CHOOSE = 702;
constexpr int MSG_CHOOSE_WITH_ENTER_FIRST = 703;

constexpr int16_t kLanguageCount = static_cast<int16_t>(kLanguages.size());
// The table: the six language buttons first, then the F-buttons, then a
// file line for each language and the directory line.
constexpr int16_t kFirstFileLine = kLanguageCount + 4;
constexpr int16_t kDirectoryLineIndex = kFirstFileLine + kLanguageCount;
// Characters of the directory line from its x to the right edge.
constexpr std::size_t kDirectoryLineChars = 72;
// The line under the directory line that tells what F4 loaded.
constexpr int16_t kOutcomeLine = 351;
// Every text of the line is drawn to this width, so that a shorter one
// covers all of the one before.
constexpr std::size_t kOutcomeLineWidth = 70;

ScreenTable BuildLanguageTabTable() {
  std::vector<ScreenObject> rows;
  // The six language buttons; their names are written on every visit.
  for (int16_t k = 0; k < kLanguageCount; ++k)
    rows.push_back(ScreenObject(0, OBJ_BUTTON, 260, static_cast<int16_t>(60 + 30 * k), 120, 20));
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 52, 396, 122, 24, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 190, 396, 122, 24, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 328, 396, 122, 24, KEY_F3, "F3 Annuleren"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 466, 396, 122, 24, KEY_F4, "F4 Toepassen"));
  // Wide enough that a shorter text covers a longer one drawn before.
  for (int16_t k = 0; k < kLanguageCount; ++k)
    rows.push_back(ScreenObject(kFileLine, OBJ_LABEL, 390, static_cast<int16_t>(66 + 30 * k), 240, 0));
  rows.push_back(ScreenObject(kDirectoryLine, OBJ_LABEL, 52, 250, 578, 0));
  rows.push_back(ScreenObject(kOutcomeLine, OBJ_LABEL, 52, 270, 0, 0, 0, ""));
  return ScreenTable(rows);
}

void SetOutcomeLine(ScreenTable& table, std::string_view text) {
  std::string line(text.substr(0, kOutcomeLineWidth));
  line.resize(kOutcomeLineWidth, ' ');
  SetObjectText(table, kOutcomeLine, line);
}

// The language of a button of the table, by its place; nullptr for the
// other objects.
const Language* LanguageAt(int16_t index) {
  return index >= 0 && index < kLanguageCount ? &kLanguages[static_cast<std::size_t>(index)] : nullptr;
}

// The working directory, shortened at its start to what fits the line.
std::string DirectorySearched(std::size_t room) {
  std::string directory = platform::DriveRoot() + "/vxwork";
  if (directory.size() > room) directory = "..." + directory.substr(directory.size() - (room - 3));
  return directory;
}

// The table index of the button with the cursor, -1 when no language is
// available.
int16_t cursor = -1;

void ShowCursor(ScreenTable& table) {
  if (cursor >= 0) DrawFocusFrame(table[cursor]);
}

// Names, availability by file (a language without its file greyed, with the
// reason beside it), the language in use pressed; the cursor on the first
// available one.
void PrepareButtons(ScreenTable& table) {
  // The file in use as it is found, whatever the letter case of its name in
  // the save record or on disk.
  const std::string saved = formats::save_record.LanguageFileName();
  const std::string in_use = saved.empty() ? std::string() : MessageFileOnDisk(saved);
  cursor = -1;
  bool any_missing = false;
  for (int16_t i = 0; i < kLanguageCount; ++i) {
    const Language& language = *LanguageAt(i);
    ScreenObject& button = table[i];
    CopyText(button.text, kMaxText, language.name);
    button.redraw = 1;
    // A language whose file went away since the last visit is no longer
    // reachable.
    const std::string on_disk = MessageFileOnDisk(language.file);
    const bool available = !on_disk.empty();
    button.id = available ? kAvailable : 0;
    button.type = available ? OBJ_BUTTON : OBJ_BUTTON_GREY;
    if (available && cursor < 0) cursor = i;
    button.highlight = available && on_disk == in_use ? 2 : 0;
    any_missing = any_missing || !available;
    ScreenObject& line = table[static_cast<int16_t>(kFirstFileLine + i)];
    CopyText(line.text, kMaxText, available ? on_disk : MessageText(MSG_NO_LANGUAGE_FILE) + " " + language.file);
    line.redraw = 1;
  }
  ScreenObject& directory = table[kDirectoryLineIndex];
  const std::string label = MessageText(MSG_SEARCHED_IN) + " ";
  // At least a few characters of the directory, however long the label.
  const std::size_t room = kDirectoryLineChars - std::min(label.size(), kDirectoryLineChars - 10);
  CopyText(directory.text, kMaxText, any_missing ? label + DirectorySearched(room) : std::string());
  directory.redraw = 1;
}

void MoveCursor(ScreenTable& table, int step) {
  if (cursor < 0) return;
  table[cursor].redraw = 1;
  DrawTable(table);
  int16_t i = cursor;
  do {
    i = static_cast<int16_t>((i + step + kLanguageCount) % kLanguageCount);
  } while (table[i].id != kAvailable);
  cursor = i;
  ShowCursor(table);
}

void MarkChosen(ScreenTable& table) {
  for (int16_t i = 0; i < kLanguageCount; ++i) {
    if (table[i].highlight != 2) continue;
    table[i].highlight = 0;
    table[i].redraw = 1;
  }
  if (cursor >= 0) {
    table[cursor].highlight = 2;
    table[cursor].redraw = 1;
  }
  DrawTable(table);
  ShowCursor(table);
}

// A finger on a language that has its file: the cursor goes there and the
// language is chosen, as Enter on it does.
void ChooseTapped(ScreenTable& table, int16_t index) {
  if (index < 0 || index >= kLanguageCount || table[index].id != kAvailable) return;
  if (cursor >= 0) table[cursor].redraw = 1;
  cursor = index;
  MarkChosen(table);
}

// The pressed language button, looked for from the cursor on, round the
// buttons.
const Language* ChosenLanguage(ScreenTable& table) {
  const int16_t start = cursor >= 0 ? cursor : 0;
  for (int16_t n = 0; n < kLanguageCount; ++n) {
    const auto i = static_cast<int16_t>((start + n) % kLanguageCount);
    if (table[i].highlight == 2 && table[i].id == kAvailable) return LanguageAt(i);
  }
  return nullptr;
}

// Loads the pressed language and keeps it in the save record. The tab names
// may have changed with it, so the bar is drawn again with the page. False
// when no language was pressed.
bool ApplyChosen(ScreenTable& table) {
  if (!users::Permitted(users::Action::Language)) return false;
  CloseMessageFile();
  const Language* language = ChosenLanguage(table);
  if (language == nullptr) return false;
  const std::string before = formats::save_record.LanguageFileName();
  // The line is set after the load, in the language now in use; a file that
  // could not be loaded has had its box, and the texts shown stay.
  const bool loaded = LoadLanguage(language->file);
  SetOutcomeLine(table, FormatMessage(loaded ? MSG_LANGUAGE_LOADED : MSG_LANGUAGE_NOT_LOADED,
                                      {std::string(language->name)}));
  // DOS names are the same in any letter case: the save record keeps the
  // name as it has it when it names the same file, and nothing changed.
  const std::string before_on_disk = before.empty() ? std::string() : MessageFileOnDisk(before);
  if (before_on_disk.empty() || before_on_disk != MessageFileOnDisk(language->file)) {
    formats::save_record.SetLanguageFileName(language->file);
    machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                           machine_events::ServiceKind::LanguageChanged,
                                                           machine_events::AccessLevel::Operator, "",
                                                           {{"taal", before, language->file}}});
    formats::save_changed = 1;
  }
  DrawTabBar(OptionsMenu());
  // The file lines in the new language; the cursor stays where it was.
  const int16_t kept = cursor;
  PrepareButtons(table);
  if (kept >= 0 && table[kept].id == kAvailable) cursor = kept;
  RedrawTable(table);
  ShowCursor(table);
  return true;
}

// F4 with nothing to apply says why: no message file at all (and where they
// were looked for), or no language pressed with Enter yet.
void ExplainNothingApplied(ScreenTable& table) {
  const std::string body = cursor < 0 ? MessageText(MSG_NO_LANGUAGE_TO_CHOOSE) + "\n" + DirectorySearched(70)
                                      : MessageText(MSG_CHOOSE_WITH_ENTER_FIRST);
  ShowMessageBox(table, MessageText(MSG_ATTENTION), body, BOX_OK);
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
  SetOutcomeLine(table, "");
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
      case KEY_TAP:
        ChooseTapped(table, TappedIndex(table));
        break;
      case KEY_F4:
        if (!ApplyChosen(table)) ExplainNothingApplied(table);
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
