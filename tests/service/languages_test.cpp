// The languages that come with the console and where a language file's
// messages go: the sources are complete and fit every place, the Dutch file
// restores the built-in texts, and each kind of place takes its message by
// its own rule.
#include "service/languages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/switches.h"
#include "link/unit_texts.h"
#include "message_source.h"
#include "screens/access_codes.h"
#include "screens/calibration_screen.h"
#include "screens/counts_screens.h"
#include "screens/main_screen.h"
#include "screens/options_menu.h"
#include "screens/production_screen.h"
#include "screens/overweight_statistics_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/config_pages.h"
#include "service/info_window.h"
#include "service/language_tab.h"
#include "service/language_targets.h"
#include "formats/machine_config.h"
#include "formats/message_decoder.h"
#include "service/message_file.h"
#include "service/message_file_images.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/page_label.h"
#include "ui/screen_object.h"

namespace {

using namespace message_file_test;

// The texts of a source as the console reads them (escapes applied).
std::map<uint16_t, std::string> Texts(const std::string& language, std::size_t* lines = nullptr) {
  // The source must parse with no error; each message then has its escapes applied. emplace keeps
  // the first text of a repeated number, so the map can hold fewer entries than the source has
  // messages.
  const msgc::ParsedSource parsed = msgc::ParseMessageSource(LanguageSource(language));
  EXPECT_EQ(parsed.error, "") << language;
  std::map<uint16_t, std::string> texts;
  for (const msgc::SourceMessage& message : parsed.messages)
    texts.emplace(message.number, formats::ApplyEscapes(message.text));
  // The count includes repeated numbers, which lets a caller compare it with the map's size to
  // find a number given twice.
  if (lines != nullptr) *lines = parsed.messages.size();
  return texts;
}

// The printf conversions of a text, in order ("%02d%s").
std::string Conversions(const std::string& text) {
  std::string conversions;
  // After each '%', flags, width, precision and length characters are skipped and one more
  // character is taken as the conversion. For "%02d%s", the '0' and '2' are skipped to the 'd',
  // giving "%02d"; the scan then resumes after it and takes "%s". A "%%" is taken whole, so its
  // second '%' does not start another conversion.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t end = i + 1;
    while (end < text.size() && std::string_view("-+ #0123456789.lh").find(text[end]) != std::string_view::npos) ++end;
    conversions += text.substr(i, end + 1 - i);
    i = end;
  }
  return conversions;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The piece after the last newline is always added, so a text with no newline gives one line and
  // a trailing newline gives an empty last line.
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(LanguageSources, HoldEveryNumberThatHasAPlaceOnce) {
  // The map yields numbers in ascending order, so this list must be in ascending order too for the
  // comparison to hold.
  const std::vector<uint16_t> wanted = service::LanguageTargetNumbers();
  for (const char* language : kLanguageSources) {
    SCOPED_TRACE(language);
    std::size_t lines = 0;
    const std::map<uint16_t, std::string> texts = Texts(language, &lines);
    // A repeated number collapses into one map entry, which makes the map smaller than the parsed
    // count.
    EXPECT_EQ(lines, texts.size()) << "a number appears twice";
    std::vector<uint16_t> numbers;
    for (const auto& [number, text] : texts) numbers.push_back(number);
    EXPECT_EQ(numbers, wanted);
  }
}

// Each text fits the smallest of its places, keeps the conversions of the
// Dutch text in their order, and fits on its buttons, title bars and tabs
// (8 pixels a character of the bitmap font).
TEST(LanguageSources, TextsFitTheirPlacesAndKeepTheirConversions) {
  const std::map<uint16_t, std::string> dutch = Texts("nl");
  for (const char* language : kLanguageSources) {
    SCOPED_TRACE(language);
    for (const auto& [number, text] : Texts(language)) {
      SCOPED_TRACE(number);
      EXPECT_LE(text.size(), service::LanguageTextLimit(number));
      EXPECT_EQ(Conversions(text), Conversions(dutch.at(number)));
      // Numbers 9 to 14 and 320 are held to the tab limit of 10 characters on top of their general
      // limit.
      if ((number >= 9 && number <= 14) || number == 320) {
        EXPECT_LE(text.size(), 10u) << "the tab is 90 wide, its name starts at 10";
      }
      for (const service::ObjectPlace& place : service::ObjectPlacesOf(number)) {
        // Places whose object was not found are skipped; the LanguageTargets test reports those
        // that belong to built screens.
        if (!place.object_found) continue;
        for (const std::string& line : Lines(text)) {
          // Buttons need 6 pixels beyond the text and titles 4; other object types are not
          // checked. A 10-character line on a button needs 8 x 10 + 6 = 86 pixels of width.
          const int margin = place.type == ui::OBJ_BUTTON ? 6 : place.type == ui::OBJ_TITLE ? 4 : -1;
          if (margin >= 0) {
            EXPECT_LE(8 * static_cast<int>(line.size()) + margin, place.width) << place.screen;
          }
        }
      }
    }
  }
}

// Each screen's help (ten numbers from 530 on, the title first) fits its
// window in every language: no line of it is left out.
TEST(LanguageSources, EveryHelpFitsItsWindow) {
  for (const char* language : kLanguageSources) {
    SCOPED_TRACE(language);
    std::map<int, std::size_t> lines_of_topic;
    for (const auto& [number, text] : Texts(language)) {
      // Multiples of ten are the titles and are left out. The remaining lines are grouped by
      // number / 10, so 547 counts toward topic 54. The count is of lines after wrapping, not of
      // messages.
      if (number < 530 || number > ui::kLastHelpMessage || number % 10 == 0) continue;
      lines_of_topic[number / 10] += ui::WrapHelpText(text).size();
    }
    // Fewer than 14 topics means help texts are missing from the source.
    EXPECT_GE(lines_of_topic.size(), 14u);
    for (const auto& [topic, lines] : lines_of_topic) EXPECT_LE(lines, ui::kHelpLines) << topic * 10;
  }
}

TEST(LanguageTargets, EveryObjectOfABuiltScreenExists) {
  for (uint16_t number : service::LanguageTargetNumbers())
    for (const service::ObjectPlace& place : service::ObjectPlacesOf(number))
      if (place.screen_built) {
        EXPECT_TRUE(place.object_found) << number << ": " << place.screen << " " << place.id;
      }
}

// ------------------------------------------------ the Dutch file restores

using TableGetter = ui::ScreenTable& (*)();
// Every table whose object texts the snapshot compares, with the name that starts each snapshot
// key.
const std::pair<const char*, TableGetter> kTables[] = {
    {"main", screens::MainScreenTable},
    {"program edit", screens::ProgramEditTable},
    {"test", screens::TestTable},
    {"calibration", screens::CalibrationTable},
    {"counts", screens::CountsTable},
    {"reset counts", screens::ResetCountsTable},
    {"statistics", screens::OverweightStatisticsTable},
    {"key prompt", ui::KeyPopupTable},
    {"access code", screens::AccessCodeTable},
    {"password", screens::PasswordTable},
    {"Info", service::InfoWindowTable},
    {"Config (1)", service::ConfigPage1},
    {"Config (2)", service::ConfigPage2},
    {"Config (3)", service::ConfigPage3},
    {"Taal", service::LanguageTabTable},
    {"Productie", screens::ProductionTable},
};

// Everything a language can change, by name.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> shown;
  for (const auto& [name, table] : kTables)
    for (const ui::ScreenObject& object : table())
      shown[std::string(name) + " " + std::to_string(object.id) + " @" + std::to_string(object.x) + "," +
            std::to_string(object.y)] = std::string(ui::TextOf(object)) + "|" + object.format;
  for (int n = ui::kFirstMessage; n <= ui::kLastMessage; ++n) shown["message " + std::to_string(n)] = ui::MessageText(n);
  for (int i = 0; i < unit_link::kBucketStateTextCount; ++i) shown["state " + std::to_string(i)] = unit_link::BucketStateText(i);
  for (int i = 0; i < unit_link::kUnitErrorTextCount; ++i) shown["error " + std::to_string(i)] = unit_link::UnitErrorText(i);
  for (int i = 0; i < unit_link::kFaultTextCount; ++i) shown["fault " + std::to_string(i)] = unit_link::FaultText(i);
  for (int i = 0; i < screens::kTestValueNameSlots; ++i) shown["test value " + std::to_string(i)] = screens::TestValueName(i);
  // Tab names are keyed by their own text, so a renamed tab appears as a new key.
  for (const ui::TabEntry& entry : *screens::OptionsMenu().entries) shown["tab " + std::string(entry.name)] = entry.name;
  shown["page label"] = ui::PageLabelFormat();
  shown["separator"] = std::string(1, ui::DecimalSeparator());
  shown["weight format"] = ui::WeightFormat();
  shown["usb entry"] = service::UsbStickEntryText();
  return shown;
}

// Runs in a fresh process, so the tables hold their built-in texts.
void LoadDutchOverTheBuiltInTexts() {
  test_support::TempDir dir;
  // The Dutch source is written as a message file in a temporary directory. The process then moves
  // into that directory so the file loads by its bare name.
  WriteMessageFile(dir.file("ZELO_NL.MSG"), LanguageSource("nl"));
  // Exit codes 2 and 3 mark a failed setup or load, apart from the 1 of an unexpected text.
  if (chdir(dir.path().c_str()) != 0) std::exit(2);
  // TestInfo is on so that test value names take their messages too. The weight format, program
  // edit units and USB entry are set as a load would set them before the first snapshot, so only
  // what the file changes differs.
  formats::machine_config.TestInfo = 1;
  ui::BuildWeightFormat(formats::machine_config.Lbs != 0);
  screens::ApplyProgramEditUnits();
  service::ResetUsbStickEntryText();
  const std::map<std::string, std::string> before = Snapshot();
  if (!service::LoadLanguage("ZELO_NL.MSG")) std::exit(3);
  const std::map<std::string, std::string> after = Snapshot();
  // Config (1) shows two captions of the Info window in a shorter spelling;
  // the file gives them the Info window's.
  const std::set<std::string> shared = {"Config (1) 319 @217,124", "Config (1) 324 @217,172"};
  bool as_expected = true;
  for (const auto& [name, text] : before) {
    // A name is reported when it changed without being a shared caption, or when it is a shared
    // caption and stayed the same.
    if ((after.at(name) != text) == (shared.count(name) != 0)) continue;
    std::fprintf(stderr, "%s: \"%s\" became \"%s\"\n", name.c_str(), text.c_str(), after.at(name).c_str());
    as_expected = false;
  }
  std::exit(as_expected ? 0 : 1);
}

TEST(LanguageTargets, DutchFileOverTheBuiltInTextsChangesOnlyTheSharedCaptions) {
  // In the threadsafe style the child runs the test binary again from the start, so the tables
  // hold their built-in texts when the load begins.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadDutchOverTheBuiltInTexts(), testing::ExitedWithCode(0), "");
}

// ------------------------------------------------ each kind of place

class LanguagePlaces : public testing::Test {
 protected:
  void SetUp() override {
    // TearDown calls this too, so the next test starts with the default record, the USB stick off,
    // ',' as the separator, the Dutch page label and a prepared message table.
    formats::machine_config = formats::MachineConfig{};
    formats::switches.UsbOn = 0;
    ui::SetDecimalSeparator(',');
    ui::SetPageLabelFormat("Pagina %d van 9");
    ui::PrepareMessageTable();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(LanguagePlaces, ObjectsTablesAndMessagesTakeTheirMessages) {
  using service::ApplyLanguageMessage;
  // 120 characters is longer than every place checked here. The Config (3) and Info objects keep
  // 80 characters and the unit error text keeps 49.
  const std::string long_text(120, 'x');
  ApplyLanguageMessage(1, "F4 Counts");
  ApplyLanguageMessage(6, "F1 Aide");
  ApplyLanguageMessage(8, long_text);
  ApplyLanguageMessage(12, "Language name longer than a tab");
  ApplyLanguageMessage(49, "waiting for parameters");
  ApplyLanguageMessage(127, long_text);
  ApplyLanguageMessage(129, "Fault : Thermal overload");
  ApplyLanguageMessage(273, "Error");
  ApplyLanguageMessage(318, "no place");
  // The new text is padded with spaces to the length of the text it replaced: 9 characters plus 3
  // spaces.
  EXPECT_EQ(ui::TextOf(ui::FindObject(screens::MainScreenTable(), 204)), "F4 Counts   ");  // keeps its length
  // Message 6 goes to object 201 in each of these seven tables.
  for (TableGetter table : {screens::MainScreenTable, screens::TestTable, screens::CalibrationTable,
                            screens::ProgramEditTable, service::LanguageTabTable, screens::CountsTable,
                            screens::OverweightStatisticsTable})
    EXPECT_EQ(ui::TextOf(ui::FindObject(table(), 201)), "F1 Aide");
  EXPECT_EQ(ui::TextOf(ui::FindObject(service::ConfigPage3(), 202)), std::string(80, 'x'));
  EXPECT_EQ(ui::TextOf(ui::FindObject(service::InfoWindowTable(), 202)), std::string(80, 'x'));
  // A tab entry keeps 19 characters of the name, even though the source test allows only 10 for a
  // tab.
  EXPECT_STREQ((*screens::OptionsMenu().entries)[3].name, "Language name longe");  // 19 characters
  EXPECT_EQ(unit_link::BucketStateText(1), "waiting for parameters");
  EXPECT_EQ(unit_link::UnitErrorText(29), std::string(49, 'x'));
  EXPECT_EQ(unit_link::FaultText(1), "Fault : Thermal overload");
  EXPECT_EQ(ui::MessageText(273), "Error");
  // Message 318 has no place, so its message text stays empty.
  EXPECT_EQ(ui::MessageText(318), "");
}

TEST_F(LanguagePlaces, TestValueNamesOnlyWhileTestInfoIsOn) {
  service::ApplyLanguageMessage(193, "Target weight");
  // While TestInfo is off, 193 leaves the built-in name alone.
  EXPECT_EQ(screens::TestValueName(1), "Sollgewicht");
  formats::machine_config.TestInfo = 1;
  service::ApplyLanguageMessage(193, "Target weight");
  service::ApplyLanguageMessage(207, std::string(60, 'n'));
  EXPECT_EQ(screens::TestValueName(1), "Target weight");
  // Message 207 goes to test value name 15 and is cut to 49 characters.
  EXPECT_EQ(screens::TestValueName(15), std::string(49, 'n'));
}

// Formats are taken only when their conversions fit; the separator only
// when it can be one.
TEST_F(LanguagePlaces, FormatsAndTheSeparatorAreCheckedBeforeUse) {
  struct Case {
    uint16_t number;
    const char* text;
    bool pounds;
    int16_t object;       // main screen
    const char* shown;    // its text afterwards
    char separator;
  };
  // Page label 15 is taken only with a single %d; "%s" and "%d/%d" leave the old text. Label 23 is
  // taken with one %s, filled with g or oz by Lbs, or with no conversion; "%d" is refused. For
  // separator 184, "." and ".," give '.', and the empty text, a digit, '%', '#' and a space keep
  // ','.
  const Case cases[] = {
      {15, "Page %d of 9", false, 132, "Page 1 of 9", ','},
      {15, "Page %s of 9", false, 132, "Pagina 1 van 9", ','},
      {15, "Seite %d/%d", false, 132, "Pagina 1 van 9", ','},
      {23, "Avg. overweight [%s]:", false, 179, "Avg. overweight [g]:", ','},
      {23, "Avg. overweight [%s]:", true, 179, "Avg. overweight [oz]:", ','},
      {23, "Overweight %d:", false, 179, "Gem. overgewicht [g]:", ','},
      {23, "Overweight:", false, 179, "Overweight:", ','},
      {184, ".", false, 132, "Pagina 1 van 9", '.'},
      {184, ".,", false, 132, "Pagina 1 van 9", '.'},
      {184, "", false, 132, "Pagina 1 van 9", ','},
      {184, "5", false, 132, "Pagina 1 van 9", ','},
      {184, "%", false, 132, "Pagina 1 van 9", ','},
      {184, "#", false, 132, "Pagina 1 van 9", ','},
      {184, " ", false, 132, "Pagina 1 van 9", ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.text);
    // Each case starts again from the fixture's state, so a separator or label format taken in one
    // case does not carry into the next.
    SetUp();
    // Both objects start with their Dutch texts, so a refused format leaves those texts where they
    // can be compared.
    ui::SetObjectText(screens::MainScreenTable(), 132, "Pagina 1 van 9");
    ui::SetObjectText(screens::MainScreenTable(), 179, "Gem. overgewicht [g]:");
    formats::machine_config.Lbs = c.pounds ? 1 : 0;
    service::ApplyLanguageMessage(c.number, c.text);
    std::string shown(ui::TextOf(ui::FindObject(screens::MainScreenTable(), c.object)));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ui::DecimalSeparator(), c.separator);
  }
}

// 254 is the entry's text while the USB stick is not active, 255 while it
// is; the other one leaves the entry alone.
TEST_F(LanguagePlaces, UsbStickEntryFollowsUsbOn) {
  for (int usb_on : {0, 1}) {
    SCOPED_TRACE(usb_on);
    formats::switches.UsbOn = static_cast<int16_t>(usb_on);
    // The entry is reset to its built-in text for the current UsbOn before the messages are
    // applied.
    service::ResetUsbStickEntryText();
    EXPECT_EQ(service::UsbStickEntryText(), usb_on ? "USB stick uitzetten" : "USB stick aanzetten");
    // Both messages are applied each time, so the check shows that only the one that matches UsbOn
    // changes the entry.
    service::ApplyLanguageMessage(254, "Enable USB stick");
    service::ApplyLanguageMessage(255, "Disable USB stick");
    EXPECT_EQ(service::UsbStickEntryText(), usb_on ? "Disable USB stick" : "Enable USB stick");
  }
}

// A missing or unreadable file is reported on the text output before the
// display runs and changes nothing but the USB stick entry.
TEST_F(LanguagePlaces, FileThatCannotBeReadIsReportedAndChangesNothing) {
  test_support::TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The process moves into the temporary directory so the bare file names are looked up there.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // This file exists but its contents cannot be loaded as a message file.
  test_support::WriteFileBytes(dir.file("ZELO_D.MSG"), std::vector<unsigned char>(200, 0x41));
  // With the display not ready, the report goes to standard output, where the capture can read it.
  formats::switches.DisplayReady = 0;
  for (const char* name : {"ZELO_GB.MSG", "ZELO_D.MSG"}) {
    SCOPED_TRACE(name);
    formats::switches.UsbOn = 1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service::LoadLanguage(name));
    // A missing file and an unreadable one give the same "not found" line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(name) + " not found\n");
    EXPECT_EQ(ui::MessageText(273), "Fout");
    EXPECT_EQ(service::UsbStickEntryText(), "USB stick uitzetten");
  }
  // The previous working directory is restored so later tests look up files where they did before.
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
