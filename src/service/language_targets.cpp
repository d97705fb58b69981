#include "service/language_targets.h"

#include <algorithm>
#include <set>

#include "formats/switches.h"
#include "link/unit_texts.h"
#include "screens/calibration_screen.h"
#include "screens/counts_screens.h"
#include "screens/access_codes.h"
#include "screens/basic_settings_screen.h"
#include "screens/main_screen.h"
#include "screens/options_menu.h"
#include "screens/overweight_statistics_screen.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/backup_tab.h"
#include "service/config_pages.h"
#include "service/info_window.h"
#include "service/language_tab.h"
#include "formats/machine_config.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/page_label.h"
#include "ui/safe_format.h"
#include "ui/screen_object.h"

namespace service {
namespace {

enum class Screen {
  Main,
  ProgramEdit,
  Test,
  Calibration,
  BasicSettings,
  LanguageTab,
  CountSetting,
  CountReset,
  Statistics,
  KeyPrompt,
  AccessCode,
  Password,
  Info,
  Config1,
  Config2,
  Config3,
  BackupMenu,
  Production,
};

struct ScreenEntry {
  Screen screen;
  const char* name;
  ui::ScreenTable& (*table)();  // null: the screen is not built yet
};

const ScreenEntry kScreens[] = {
    {Screen::Main, "main screen", screens::MainScreenTable},
    {Screen::ProgramEdit, "program edit", screens::ProgramEditTable},
    {Screen::Test, "test", screens::TestTable},
    {Screen::Calibration, "calibration", screens::CalibrationTable},
    {Screen::BasicSettings, "basic settings", screens::BasicSettingsTable},
    {Screen::LanguageTab, "Taal tab", LanguageTabTable},
    {Screen::CountSetting, "count setting", screens::CountsTable},
    {Screen::CountReset, "count reset", screens::ResetCountsTable},
    {Screen::Statistics, "statistics", screens::OverweightStatisticsTable},
    {Screen::KeyPrompt, "key prompt pop-up", ui::KeyPopupTable},
    {Screen::AccessCode, "access code", screens::AccessCodeTable},
    {Screen::Password, "password", screens::PasswordTable},
    {Screen::Info, "Info", InfoWindowTable},
    {Screen::Config1, "Config (1)", ConfigPage1},
    {Screen::Config2, "Config (2)", ConfigPage2},
    {Screen::Config3, "Config (3)", ConfigPage3},
    {Screen::BackupMenu, "backup menu", BackupTable},
    {Screen::Production, "Productie tab", screens::ProductionTable},
};

const ScreenEntry& EntryOf(Screen screen) {
  return *std::find_if(std::begin(kScreens), std::end(kScreens),
                       [screen](const ScreenEntry& entry) { return entry.screen == screen; });
}

// Numbers first..last go to the ids in order; a single number goes to every
// id. Each id is set on every screen named.
struct ObjectTargets {
  uint16_t first;
  uint16_t last;
  std::vector<Screen> screens;
  std::vector<int16_t> ids;
};

using S = Screen;

const std::vector<ObjectTargets>& Rows() {
  static const std::vector<ObjectTargets> rows = {
      // Main screen.
      {1, 5, {S::Main}, {204, 205, 206, 207, 208}},
      {7, 7, {S::Main}, {203}},
      {43, 43, {S::Main}, {202}},
      {17, 22, {S::Main}, {173, 174, 175, 176, 177, 178}},
      {24, 24, {S::Main}, {180}},
      {27, 27, {S::Main, S::ProgramEdit}, {183}},
      {28, 28, {S::Main}, {184}},
      {61440, 61440, {S::Main, S::Info}, {181}},
      {61953, 61953, {S::Main}, {312}},
      {62464, 62464, {S::Main, S::Info}, {313}},
      {62720, 62720, {S::Main}, {182}},
      // The function keys many screens share.
      {6, 6,
       {S::Main, S::Calibration, S::Test, S::ProgramEdit, S::BasicSettings, S::LanguageTab, S::CountSetting,
        S::Statistics, S::BackupMenu, S::Production},
       {201}},
      {8, 8,
       {S::Calibration, S::Test, S::ProgramEdit, S::BasicSettings, S::LanguageTab, S::CountSetting, S::AccessCode,
        S::BackupMenu, S::Statistics, S::Info, S::Password, S::Config1, S::Config2, S::Config3, S::Production},
       {202}},
      {25, 25,
       {S::LanguageTab, S::ProgramEdit, S::BasicSettings, S::CountSetting, S::AccessCode, S::BackupMenu,
        S::Calibration, S::Password, S::Config1, S::Config2, S::Config3, S::Production},
       {203}},
      {26, 26, {S::LanguageTab, S::BasicSettings, S::BackupMenu, S::Production}, {204}},
      // Program edit. Messages 37 and 38 would name objects 192 and 193,
      // which this screen does not have.
      {29, 36, {S::ProgramEdit}, {185, 186, 187, 188, 189, 300, 190, 191}},
      {31, 31, {S::Test}, {198, 199}},
      {41, 41, {S::ProgramEdit}, {204}},
      {45, 45, {S::ProgramEdit}, {440}},
      {176, 176, {S::ProgramEdit}, {343}},
      {179, 179, {S::ProgramEdit}, {345}},
      {218, 218, {S::ProgramEdit}, {484}},
      {247, 247, {S::ProgramEdit}, {464}},
      {249, 249, {S::ProgramEdit}, {489}},
      {251, 251, {S::ProgramEdit}, {205}},
      {253, 253, {S::ProgramEdit}, {460}},
      // Test and calibration.
      {39, 39, {S::Test, S::Calibration}, {194, 195}},
      {40, 40, {S::Calibration}, {196, 197}},
      {44, 44, {S::Calibration}, {204}},
      {152, 155, {S::Calibration}, {205, 206, 207, 208}},
      {142, 147, {S::Test}, {203, 204, 205, 206, 207, 208}},
      {208, 211, {S::Test}, {209, 210, 211, 212}},
      // Basic settings.
      {177, 178, {S::BasicSettings}, {342, 344}},
      {180, 183, {S::BasicSettings}, {134, 346, 347, 348}},
      {185, 185, {S::BasicSettings}, {327}},
      // Counts, statistics, the key prompt, the access prompts.
      {156, 158, {S::CountSetting}, {327, 328, 329}},
      {159, 163, {S::CountReset}, {327, 201, 202, 203, 204}},
      {173, 175, {S::Statistics}, {327, 203, 204}},
      {166, 166, {S::KeyPrompt}, {309}},
      {167, 168, {S::AccessCode}, {327, 330}},
      {212, 213, {S::Password}, {327, 409}},
      // Info.
      {131, 138, {S::Info}, {317, 318, 319, 320, 321, 322, 323, 324}},
      {133, 133, {S::Config1}, {319}},
      {138, 138, {S::Config1}, {324}},
      {164, 164, {S::Info}, {327}},
      {512, 512, {S::Info}, {493}},
      {42, 42, {S::Info}, {205}},
      {61696, 61696, {S::Info}, {310}},
      {61952, 61952, {S::Info}, {312}},
      {62208, 62208, {S::Info}, {314}},
      {62976, 62976, {S::Info}, {315}},
      {63232, 63232, {S::Info}, {316}},
      // Configuration pages.
      {139, 139, {S::Config1}, {325}},
      {214, 214, {S::Config1}, {327}},
      {220, 220, {S::Config1}, {356}},
      {222, 225, {S::Config1}, {323, 358, 307, 359}},
      {248, 248, {S::Config1}, {354}},
      {215, 215, {S::Config2}, {327}},
      {219, 219, {S::Config2}, {355}},
      {221, 221, {S::Config2}, {357}},
      {226, 231, {S::Config2}, {411, 412, 413, 414, 431, 432}},
      {246, 246, {S::Config2}, {481}},
      {513, 513, {S::Config2}, {495}},
      {216, 216, {S::Config3}, {327}},
      {232, 245, {S::Config3}, {373, 376, 377, 378, 387, 388, 389, 437, 438, 439, 462, 475, 476, 479}},
      {250, 250, {S::Config3}, {487}},
      // Backup menu.
      {169, 172, {S::BackupMenu}, {332, 333, 334, 335}},
      {191, 191, {S::BackupMenu}, {492}},
      // Productie tab.
      {321, 330, {S::Production}, {611, 612, 613, 614, 615, 616, 617, 618, 619, 622}},
      {331, 333, {S::Production}, {711, 712, 713}},
      {334, 335, {S::Production}, {722, 730}},
      {337, 337, {S::Production}, {720}},
      {350, 350, {S::Production}, {623}},
  };
  return rows;
}

template <typename Visit>
void ForEachObjectTarget(uint16_t number, Visit visit) {
  for (const ObjectTargets& row : Rows()) {
    if (number < row.first || number > row.last) continue;
    const std::size_t k = static_cast<std::size_t>(number - row.first);
    for (Screen screen : row.screens) {
      if (row.first == row.last) {
        for (int16_t id : row.ids) visit(screen, id);
      } else {
        visit(screen, row.ids[k]);
      }
    }
  }
}

// ------------------------------------------------- targets of their own kind

constexpr std::size_t kTabNameMax = 19;
constexpr std::size_t kPageLabelMax = 41;
constexpr std::size_t kSeparatorMax = 1;
constexpr std::size_t kDeliveryNoteMax = 32;
constexpr int16_t kUsbStickEntry = 498;

std::string& UsbEntry() {
  static std::string text;
  return text;
}

// Messages 9 to 14 name the options menu's tabs in their order.
void SetTabName(uint16_t number, std::string_view text) {
  ui::TabEntry& entry = (*screens::OptionsMenu().entries)[static_cast<std::size_t>(number - 9)];
  ui::CopyText(entry.name, kTabNameMax, text);
}

// Message 320 names the seventh tab, "Productie".
void SetProductionTabName(uint16_t, std::string_view text) {
  ui::TabEntry& entry = (*screens::OptionsMenu().entries)[6];
  ui::CopyText(entry.name, kTabNameMax, text);
}

void SetDeliveryNote(uint16_t number, std::string_view text) { screens::SetDeliveryNoteText(number, text); }
void SetNoRecord(uint16_t, std::string_view text) { screens::SetNoRecordText(text); }
void SetProductionCaption(uint16_t, std::string_view text) { screens::SetProductionCaptionFormat(text); }
void SetGiveAway(uint16_t, std::string_view text) { screens::SetGiveAwayFormat(text); }
// Messages 351 to 355: the "Productie" tab's notes, in ProductionNote's order.
void SetProductionNote(uint16_t number, std::string_view text) {
  screens::SetProductionNote(static_cast<screens::ProductionNote>(number - 351), text);
}

// The caption format of the program pages; the main screen shows page 1.
void SetPageLabel(uint16_t, std::string_view text) {
  if (ui::SetPageLabelFormat(text)) ui::SetObjectText(screens::MainScreenTable(), 132, ui::FormatPageLabel(1));
}

// The caption of the average over-weight, with the unit of the over-weights.
void SetOverweightCaption(uint16_t, std::string_view text) {
  const char* unit = formats::machine_config.Lbs != 0 ? "oz" : "g";
  if (auto caption = ui::FormatIfFitting(text, {std::string(unit)}))
    ui::SetObjectText(screens::MainScreenTable(), 179, *caption);
}

void SetFault(uint16_t number, std::string_view text) { unit_link::SetFaultText(number - 128, text); }

// The first character is the separator. Characters that mean something else
// in a number or an edit mask cannot be one.
void SetSeparator(uint16_t, std::string_view text) {
  if (text.empty()) return;
  const char c = text[0];
  const bool printable = static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 127;
  const bool number_like = (c >= '0' && c <= '9') || std::string_view("+-#*%").find(c) != std::string_view::npos;
  if (printable && !number_like) ui::SetDecimalSeparator(c);
}

// 254 while the USB stick is not active, 255 while it is.
void SetUsbEntry(uint16_t number, std::string_view text) {
  if ((number == 255) != (formats::switches.UsbOn != 0)) return;
  UsbEntry() = std::string(text.substr(0, ui::kMaxText));
  if (const ScreenEntry& backup = EntryOf(Screen::BackupMenu); backup.table != nullptr)
    ui::SetObjectText(backup.table(), kUsbStickEntry, UsbEntry());
}

struct OwnTarget {
  uint16_t first;
  uint16_t last;
  void (*apply)(uint16_t number, std::string_view text);
  std::size_t limit;
};

const OwnTarget kOwnTargets[] = {
    {9, 14, SetTabName, kTabNameMax},
    {15, 15, SetPageLabel, kPageLabelMax},
    {23, 23, SetOverweightCaption, ui::kMaxText},
    {128, 130, SetFault, unit_link::kUnitTextMax},
    {184, 184, SetSeparator, kSeparatorMax},
    {254, 255, SetUsbEntry, ui::kMaxText},
    {318, 319, SetDeliveryNote, kDeliveryNoteMax},
    {320, 320, SetProductionTabName, kTabNameMax},
    {336, 336, SetNoRecord, ui::kMaxText},
    {338, 338, SetProductionCaption, ui::kMaxText},
    {339, 339, SetGiveAway, ui::kMaxText},
    {351, 355, SetProductionNote, ui::kMaxText},
};

// ------------------------------------------------------------ text tables

constexpr std::size_t kTestValueNameMax = 49;

void SetTestValue(uint16_t number, std::string_view text) {
  if (formats::machine_config.TestInfo != 0) screens::SetTestValueName(number - 192, text);
}

void SetBucketState(uint16_t number, std::string_view text) { unit_link::SetBucketStateText(number - 48, text); }
void SetUnitError(uint16_t number, std::string_view text) { unit_link::SetUnitErrorText(number - 98, text); }
void SetMessage(uint16_t number, std::string_view text) { ui::SetMessageText(number, text); }

// After the number's own target, in this order.
const OwnTarget kTables[] = {
    {48, 97, SetBucketState, unit_link::kUnitTextMax},
    {98, 127, SetUnitError, unit_link::kUnitTextMax},
    {192, 207, SetTestValue, kTestValueNameMax},
    {ui::kFirstMessage, ui::kLastMessage, SetMessage, ui::kMaxText},
};

}  // namespace

void ApplyLanguageMessage(uint16_t number, std::string_view text) {
  ForEachObjectTarget(number, [text](Screen screen, int16_t id) {
    if (const ScreenEntry& entry = EntryOf(screen); entry.table != nullptr) ui::SetObjectText(entry.table(), id, text);
  });
  for (const OwnTarget& target : kOwnTargets)
    if (number >= target.first && number <= target.last) target.apply(number, text);
  for (const OwnTarget& table : kTables)
    if (number >= table.first && number <= table.last) table.apply(number, text);
  if (number >= ui::kFirstNotice && number <= ui::kLastNotice) ui::SetMessageText(number, text);
}

std::vector<uint16_t> LanguageTargetNumbers() {
  std::set<uint16_t> numbers;
  for (const ObjectTargets& row : Rows())
    for (uint32_t n = row.first; n <= row.last; ++n) numbers.insert(static_cast<uint16_t>(n));
  for (const OwnTarget& target : kOwnTargets)
    for (uint32_t n = target.first; n <= target.last; ++n) numbers.insert(static_cast<uint16_t>(n));
  for (const OwnTarget& table : kTables)
    for (uint32_t n = table.first; n <= table.last; ++n) numbers.insert(static_cast<uint16_t>(n));
  for (const int n : ui::NoticeNumbers()) numbers.insert(static_cast<uint16_t>(n));
  return {numbers.begin(), numbers.end()};
}

std::size_t LanguageTextLimit(uint16_t number) {
  std::size_t limit = 0;
  auto take = [&limit](std::size_t place_limit) { limit = limit == 0 ? place_limit : std::min(limit, place_limit); };
  ForEachObjectTarget(number, [&take](Screen, int16_t) { take(ui::kMaxText); });
  for (const OwnTarget& target : kOwnTargets)
    if (number >= target.first && number <= target.last) take(target.limit);
  for (const OwnTarget& table : kTables)
    if (number >= table.first && number <= table.last) take(table.limit);
  if (const std::vector<int> notices = ui::NoticeNumbers(); std::ranges::count(notices, number) != 0) take(ui::kMaxText);
  return limit;
}

const std::string& UsbStickEntryText() { return UsbEntry(); }

void ResetUsbStickEntryText() {
  UsbEntry() = formats::switches.UsbOn != 0 ? "USB stick uitzetten" : "USB stick aanzetten";
  if (const ScreenEntry& backup = EntryOf(Screen::BackupMenu); backup.table != nullptr)
    ui::SetObjectText(backup.table(), kUsbStickEntry, UsbEntry());
}

std::vector<ObjectPlace> ObjectPlacesOf(uint16_t number) {
  std::vector<ObjectPlace> places;
  ForEachObjectTarget(number, [&places](Screen screen, int16_t id) {
    const ScreenEntry& entry = EntryOf(screen);
    ObjectPlace place;
    place.screen = entry.name;
    place.id = id;
    place.screen_built = entry.table != nullptr;
    if (place.screen_built) {
      ui::ScreenTable& table = entry.table();
      const int16_t index = ui::FindIndex(table, id);
      place.object_found = index >= 0;
      if (place.object_found) {
        place.type = table[index].type;
        place.width = table[index].w;
      }
    }
    places.push_back(place);
  });
  return places;
}

}  // namespace service
