// Loading and saving c:\vxwork\mach.cfg inside the test process, with drive
// C in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_stop.h"
#include "formats/switches.h"
#include "platform/graphics.h"
#include "screens/main_screen.h"
#include "service/config_file_images.h"
#include "service/config_pages.h"
#include "service/derived_values.h"
#include "service/machine_config.h"
#include "ui/fake_keyboard.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace {

using namespace machine_config_test;
using formats::machine_config;
using formats::MachineConfig;

class MachineConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELO_ROOT", drive_.root().c_str(), 1);
    formats::machine_config = formats::MachineConfig{};
    formats::switches.DisplayReady = 0;
    ui::SetDecimalSeparator(',');
  }
  void TearDown() override {
    unsetenv("ZELO_ROOT");
    formats::switches.DisplayReady = 0;
    test_keyboard::RestorePlatformKeyboard();
  }

  // Writes the image as mach.cfg and loads it.
  void Load(const ConfigImage& image) {
    drive_.WriteConfig(image);
    service::LoadMachineConfig();
  }

  DriveC drive_;
};

// The text an object shows, without the spaces a label keeps from a longer
// text it replaced.
std::string TextOn(ui::ScreenTable& page, int16_t id) {
  std::string text;
  ui::GetObjectText(page, id, text);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(MachineConfigFile, WithoutAFileTheDefaultsStandAndNothingIsReported) {
  testing::internal::CaptureStdout();
  service::LoadMachineConfig();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  formats::MachineConfig expected;
  service::ComputeDerivedValues(expected);
  EXPECT_EQ(formats::machine_config, expected);
  EXPECT_EQ(formats::machine_config.D24, 356480);
  EXPECT_EQ(TextOn(service::ConfigPage1(), 367), "5,000");
}

TEST_F(MachineConfigFile, LoadsEveryFieldIntoTheRecord) {
  Load(TypicalImage());

  formats::MachineConfig expected;
  expected.MachNr = 1234;
  expected.Banen = 12;
  expected.BNominaal = 6;
  expected.TarraStep = 50;
  expected.MaxSol = 40000;
  expected.Bouwjaar = 2011;
  expected.VaanDelay = 150;
  expected.RefGew = 4500;
  expected.MinRB = 120;
  expected.MaxRB = 4800;
  expected.MinSol = 2000;
  expected.Kaartnul = 30;
  expected.GSpan = 7000;
  expected.VSpan = 4000;
  expected.GTarMax = 250;
  expected.Naloop = 4500;
  expected.TeleDelay = 1500;
  expected.Losb = 1;
  expected.TestInfo = 1;
  expected.McBakLog = 0;
  expected.CheckLeeg = 1;
  expected.McTest = 1;
  expected.FlashOnly = 0;
  expected.DroogTest = 1;
  expected.BiDirect = 0;
  expected.Telescoop = 1;
  expected.DubbelAf = 1;
  expected.Lbs = 0;
  expected.BiMidAf = 1;
  expected.TweeRijig = 1;
  expected.Opwarmtijd = 1;
  expected.Afronden = 1;
  expected.IJkeenheid = 2;
  expected.FAfvoer = 1;
  expected.LowLevel = 12;
  service::ComputeDerivedValues(expected);
  EXPECT_EQ(formats::machine_config, expected);
}

struct PageText {
  ui::ScreenTable& (*page)();
  int16_t id;
  const char* text;
};

TEST_F(MachineConfigFile, LoadShowsTheValuesOnThePages) {
  Load(TypicalImage());
  const PageText expected[] = {
      {service::ConfigPage1, 360, "1234"},  {service::ConfigPage1, 361, "12"},
      {service::ConfigPage1, 362, "6"},     {service::ConfigPage1, 365, "2011"},
      {service::ConfigPage1, 367, "4,500"}, {service::ConfigPage1, 364, "40,000"},
      {service::ConfigPage2, 363, "0,050"}, {service::ConfigPage2, 415, "30"},
      {service::ConfigPage2, 417, "4000"},  {service::ConfigPage2, 366, "0,150"},
      {service::ConfigPage2, 434, "4,500"}, {service::ConfigPage2, 435, "1,500"},
      {service::ConfigPage2, 482, "2"},     {service::ConfigPage2, 496, "12"},
  };
  for (const PageText& field : expected) EXPECT_EQ(TextOn(field.page(), field.id), field.text) << field.id;

  struct Box {
    int16_t id;
    int16_t flag;
  };
  const Box boxes[] = {{392, 1}, {396, 0}, {407, 0}, {408, 1}, {441, 0}, {442, 1}, {445, 0}, {488, 1}};
  for (const Box& box : boxes) EXPECT_EQ(ui::GetObjectFlag(service::ConfigPage3(), box.id), box.flag) << box.id;
}

// A file of the older version, saved unchanged, stays as it is; saved with a
// change, it becomes the current version with LowLevel.
TEST_F(MachineConfigFile, OldVersionHasNoLowLevelAndIsSavedAsTheCurrentVersionWhenChanged) {
  formats::machine_config.LowLevel = 7;
  const ConfigImage old = TypicalImage("04.16");
  Load(old);
  EXPECT_EQ(formats::machine_config.LowLevel, 7);
  EXPECT_EQ(formats::machine_config.FAfvoer, 1);
  service::SaveMachineConfig();
  EXPECT_EQ(drive_.ReadConfig().bytes, old.bytes);

  ui::SetObjectText(service::ConfigPage1(), 361, "13");  // Banen
  service::SaveMachineConfig();
  const ConfigImage saved = drive_.ReadConfig();
  ASSERT_EQ(saved.bytes.size(), 97u);
  EXPECT_EQ(std::string(saved.bytes.begin(), saved.bytes.begin() + 5), "05.07");
  EXPECT_EQ(saved.WordAt(kBanen), 13);
  EXPECT_EQ(saved.WordAt(kLowLevel), 7);
}

TEST_F(MachineConfigFile, MachineNumberIsAnUnsignedWord) {
  Load(TypicalImage().Word(kMachNr, 40000));
  EXPECT_EQ(formats::machine_config.MachNr, 40000u);

  service::SaveMachineConfig();
  EXPECT_EQ(drive_.ReadConfig().WordAt(kMachNr), 40000);
  EXPECT_EQ(formats::machine_config.MachNr, 40000u);
}

// The spare words of a file that is replaced keep what it held, an older
// console's or not; a file written where there was none has them as copies
// of the word before them.
TEST_F(MachineConfigFile, SavedSpareWordsAreKeptOrRepeatTheWordBeforeThem) {
  Load(TypicalImage().Spares(0xA5A5).Word(kTeleDelay, 1700).Word(kLosb, 1).Word(kCheckLeeg, 0x22));
  ui::SetObjectText(service::ConfigPage1(), 361, "13");  // Banen
  service::SaveMachineConfig();
  const ConfigImage kept = drive_.ReadConfig();
  EXPECT_EQ(kept.WordAt(kBanen), 13);
  EXPECT_EQ(kept.WordAt(kSpareAfterTeleDelay), 0xA5A5);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(kept.WordAt(kSparesAfterLosb + 2 * i), 0xA5A5);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(kept.WordAt(kSparesAfterCheckLeeg + 2 * i), 0xA5A5);

  std::filesystem::remove(drive_.ConfigPath());
  service::LoadMachineConfig();
  service::SaveMachineConfig();
  const ConfigImage fresh = drive_.ReadConfig();
  EXPECT_EQ(fresh.WordAt(kSpareAfterTeleDelay), fresh.WordAt(kTeleDelay));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(fresh.WordAt(kSparesAfterCheckLeeg + 2 * i), fresh.WordAt(kCheckLeeg));
}

TEST_F(MachineConfigFile, SpareWordsAreIgnoredOnReading) {
  Load(TypicalImage());
  const formats::MachineConfig with_copies = formats::machine_config;
  Load(TypicalImage().Spares(0xA5A5));
  EXPECT_EQ(formats::machine_config, with_copies);
}

// What the save writes for one field typed on a page, in kilograms or in
// pounds (the Lbs check box, not the record, decides).
struct SavedField {
  const char* name;
  bool pounds;
  ui::ScreenTable& (*page)();
  int16_t id;
  const char* typed;
  std::size_t offset;
  bool long_value;
  uint32_t expected;
};

void PrintTo(const SavedField& field, std::ostream* out) { *out << field.name; }

class MachineConfigSave : public MachineConfigFile, public testing::WithParamInterface<SavedField> {};

TEST_P(MachineConfigSave, WritesTheFieldInGramsMillisecondsOrKilograms) {
  const SavedField& field = GetParam();
  Load(TypicalImage());
  ui::SetObjectFlag(service::ConfigPage3(), 445, field.pounds ? 1 : 0);
  ui::SetObjectText(field.page(), field.id, field.typed);
  service::SaveMachineConfig();

  const ConfigImage saved = drive_.ReadConfig();
  ASSERT_EQ(saved.bytes.size(), 97u);
  const uint32_t written = field.long_value ? static_cast<uint32_t>(saved.WordAt(field.offset) |
                                                                    (saved.WordAt(field.offset + 2) << 16))
                                            : saved.WordAt(field.offset);
  EXPECT_EQ(written, field.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MachineConfigSave,
    testing::Values(
        // 11023 / 2.20462234 + 0.5 = 5000.45
        SavedField{"reference_weight_in_pounds", true, service::ConfigPage1, 367, "11,023", kRefGew, false, 5000},
        SavedField{"tare_step_in_kilograms", false, service::ConfigPage2, 363, "0,040", kTarraStep, false, 40},
        SavedField{"max_sol_in_kilograms", false, service::ConfigPage1, 364, "60,000", kMaxSol, true, 60000},
        SavedField{"max_sol_in_pounds", true, service::ConfigPage1, 364, "132,277", kMaxSol, true, 60000},
        SavedField{"delay_in_seconds", false, service::ConfigPage2, 366, "0,7", kVaanDelay, false, 700},
        SavedField{"low_level_in_pounds", true, service::ConfigPage2, 496, "66", kLowLevel, false, 30},
        SavedField{"machine_number_low_bits", false, service::ConfigPage1, 360, "70000", kMachNr, false, 4464},
        SavedField{"pounds_check_box", true, service::ConfigPage1, 361, "12", kLbs, false, 1}),
    [](const testing::TestParamInfo<SavedField>& info) { return std::string(info.param.name); });

// Reads standard input from /dev/null while alive, so that a wait for a key
// on the text console ends at once.
class StandardInputAtEnd {
 public:
  StandardInputAtEnd() : saved_(dup(STDIN_FILENO)) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
  }
  ~StandardInputAtEnd() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST_F(MachineConfigFile, ZeroSpansAreReportedOnTheTextConsoleAndTakenAsOne) {
  StandardInputAtEnd no_keyboard;
  testing::internal::CaptureStdout();
  Load(TypicalImage().Word(kGSpan, 0).Word(kVSpan, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error : G-Span = 0, Any key to continue\n"
            "Error : V-Span = 0, Any key to continue\n");
  EXPECT_EQ(formats::machine_config.GSpan, 1);
  EXPECT_EQ(formats::machine_config.VSpan, 1);
  EXPECT_EQ(formats::machine_config.D24, 4500 * 128);
  EXPECT_EQ(TextOn(service::ConfigPage2(), 417), "0");
  EXPECT_EQ(TextOn(service::ConfigPage2(), 416), "0,001");
}

// Pages saved as a load left them write the file that load read, byte for
// byte: in pounds, which the pages show to the thousandth of a pound and
// LowLevel in whole pounds, and with spans of 0, which the record takes as 1
// while the pages show what was read.
TEST_F(MachineConfigFile, AnUnchangedSaveWritesTheFileItLoaded) {
  StandardInputAtEnd no_keyboard;
  const std::pair<const char*, ConfigImage> cases[] = {
      {"kilograms", TypicalImage()},
      {"pounds", TypicalImage().Word(kLbs, 1).Word(kRefGew, 4999).Word(kTarraStep, 1).Word(kLowLevel, 13)},
      {"zero spans", TypicalImage().Word(kGSpan, 0).Word(kVSpan, 0)},
  };
  for (const auto& [name, image] : cases) {
    testing::internal::CaptureStdout();
    Load(image);
    service::SaveMachineConfig();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(drive_.ReadConfig().bytes, image.bytes) << name;
  }
}

// The boxes shown while the console runs: title type, title and body of each.
struct SeenBox {
  int16_t title_type = 0;
  std::string texts;
  bool operator==(const SeenBox&) const = default;
};

TEST_F(MachineConfigFile, ZeroSpansAreReportedInBoxesOnceTheConsoleRuns) {
  ui::SetScreenGeometry(false);
  gfx::InitGraphics(640, 480);
  ui::SetConsolePalette();
  formats::switches.DisplayReady = 1;
  std::vector<SeenBox> seen;
  test_keyboard::UseScript("Enter\nEnter\n");
  test_keyboard::Fake().on_poll = [&seen] {
    ui::ScreenTable* box = ui::CurrentTable();
    if (box == nullptr || box == &screens::MainScreenTable()) return;
    SeenBox now{(*box)[1].type, {}};
    for (const ui::ScreenObject& object : *box) now.texts += std::string(ui::TextOf(object)) + "|";
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
  };
  Load(TypicalImage().Word(kGSpan, 0).Word(kVSpan, 0));

  ASSERT_EQ(seen.size(), 2u);
  for (const SeenBox& box : seen) EXPECT_EQ(box.title_type, ui::OBJ_TITLE_RED);
  EXPECT_NE(seen[0].texts.find("|Error|"), std::string::npos) << seen[0].texts;
  EXPECT_NE(seen[0].texts.find("|G-Span = 0|"), std::string::npos) << seen[0].texts;
  EXPECT_NE(seen[1].texts.find("|V-Span = 0|"), std::string::npos) << seen[1].texts;
  EXPECT_EQ(formats::machine_config.GSpan, 1);
  EXPECT_EQ(formats::machine_config.VSpan, 1);
}

void PrintFieldsReadBeforeTheStop() {
  std::fprintf(stderr, "Banen %d MaxSol %d Bouwjaar %d\n", formats::machine_config.Banen, formats::machine_config.MaxSol,
               formats::machine_config.Bouwjaar);
}

TEST_F(MachineConfigFile, ShortFileStopsWithWhatWasReadApplied) {
  ConfigImage image = TypicalImage();
  image.bytes.resize(kBouwjaar);
  drive_.WriteConfig(image);
  // The error stop prints on standard output, which the death test does not
  // read; an exit duty shows the record as the stop left it.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        platform::RegisterExitFunction(PrintFieldsReadBeforeTheStop);
        service::LoadMachineConfig();
      },
      testing::ExitedWithCode(1),
      "Error reading c:\\\\vxwork\\\\mach.cfg\n\nERROR STOP.*Banen 12 MaxSol 40000 Bouwjaar 2002");
}

TEST_F(MachineConfigFile, SaveThatCannotWriteStops) {
  // Drive C is a plain file here, so nothing can be created under it.
  const std::string not_a_directory = drive_.root() + "/vxwork/plain-file";
  test_support::WriteFileBytes(not_a_directory, {0});
  setenv("ZELO_ROOT", not_a_directory.c_str(), 1);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // Nothing to read there either: the save has a whole file to write.
        service::LoadMachineConfig();
        service::SaveMachineConfig();
      },
      testing::ExitedWithCode(1), "Cannot open for write c:\\\\vxwork\\\\mach.cfg\n\nERROR STOP");
}

}  // namespace
