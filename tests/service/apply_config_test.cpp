/*
 * Tests how service::ApplyConfigToScreens turns the global machine configuration into what the
 * service pages and main screen show: field texts, input masks, limits, unit captions and hidden
 * objects. Each test sets a few configuration fields, runs the apply step and checks objects by id
 * on the tables that service::ConfigPage1, ConfigPage2 and screens::MainScreenTable return.
 * Kilograms and pounds are checked separately, and the presentation calls are also run directly
 * under a point separator. The last test registers hooks per stage and records what field 482 held
 * when each ran, which shows where the hooks fall among the page steps.
 */
#include "service/apply_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/main_screen.h"
#include "service/config_pages.h"
#include "formats/machine_config.h"
#include "ui/screen_object.h"

namespace {

using formats::machine_config;
using formats::MachineConfig;

// The configuration and the decimal separator are globals, so both are reset before and after
// every test; otherwise one test's Lbs or separator would change the masks another test expects.
class ApplyConfigToScreens : public testing::Test {
 protected:
  void SetUp() override {
    formats::machine_config = formats::MachineConfig{};
    ui::SetDecimalSeparator(',');
  }
  void TearDown() override {
    formats::machine_config = formats::MachineConfig{};
    ui::SetDecimalSeparator(',');
  }
};

// Reads an object's text by id into a fresh string, so a check can compare it in one expression.
std::string TextOn(ui::ScreenTable& page, int16_t id) {
  std::string text;
  ui::GetObjectText(page, id, text);
  return text;
}

// One field of the pages as a unit shows it.
struct Presented {
  // The page is held as its accessor function, because the tables are reached only through
  // functions such as service::ConfigPage1.
  ui::ScreenTable& (*page)();
  int16_t id;
  const char* text;
  const char* format;
  float min;
  float max;
};

// Checks text, mask, min and max of one field; each failure streams the id, so the failing field
// is named.
void ExpectPresented(const Presented& field) {
  const ui::ScreenObject& object = ui::FindObject(field.page(), field.id);
  EXPECT_EQ(TextOn(field.page(), field.id), field.text) << field.id;
  EXPECT_STREQ(object.format, field.format) << field.id;
  EXPECT_FLOAT_EQ(object.min, field.min) << field.id;
  EXPECT_FLOAT_EQ(object.max, field.max) << field.id;
}

// Only LowLevel is set here; the other values come from a default MachineConfig{}, for example
// field 364 showing its 60,000 kg limit.
TEST_F(ApplyConfigToScreens, KilogramsShowGramsAsKilogramsWithThreeDecimals) {
  formats::machine_config.LowLevel = 30;
  service::ApplyConfigToScreens();
  const Presented fields[] = {
      {service::ConfigPage1, 364, "60,000", "##,###", 0.1f, 60.0f},
      {service::ConfigPage1, 367, "5,000", "#,###", 0.1f, 5.0f},
      {service::ConfigPage1, 369, "5,200", "#,###", 0.1f, 5.2f},
      {service::ConfigPage2, 363, "0,040", "#,###", 0.1f, 5.0f},
      {service::ConfigPage2, 416, "7,100", "#,###", 0.1f, 9.0f},
      {service::ConfigPage2, 496, "30", "##", 0.0f, 30.0f},
  };
  for (const Presented& field : fields) ExpectPresented(field);
  EXPECT_EQ(TextOn(service::ConfigPage1(), 467), "[kg]");
  EXPECT_EQ(TextOn(service::ConfigPage2(), 499), "[kg]");
}

TEST_F(ApplyConfigToScreens, PoundsShowThousandthsOfAPoundAndWholePounds) {
  formats::machine_config.Lbs = 1;
  formats::machine_config.LowLevel = 30;  // 66.1 lb, shown truncated
  service::ApplyConfigToScreens();
  // The kilogram limits become pounds with three decimals and one more mask digit: 60 kg is
  // 132.277 lb, 5 kg is 11.023 lb.
  const Presented fields[] = {
      {service::ConfigPage1, 364, "132,277", "###,###", 0.1f, 132.277f},
      {service::ConfigPage1, 367, "11,023", "##,###", 0.1f, 11.023f},
      {service::ConfigPage1, 369, "11,464", "##,###", 0.1f, 11.464f},
      {service::ConfigPage2, 363, "0,088", "##,###", 0.1f, 11.023f},
      {service::ConfigPage2, 416, "15,653", "##,###", 0.1f, 19.842f},
      {service::ConfigPage2, 496, "66", "##", 0.0f, 66.0f},
  };
  for (const Presented& field : fields) ExpectPresented(field);
  EXPECT_EQ(TextOn(service::ConfigPage1(), 470), "[lb]");
  EXPECT_EQ(TextOn(service::ConfigPage2(), 474), "[lb]");
}

TEST_F(ApplyConfigToScreens, MasksUseTheLanguagesDecimalSeparator) {
  ui::SetDecimalSeparator('.');
  // Calling the presentation steps directly shows that they build their masks from the separator
  // set at that moment, here '.'.
  service::ApplyPoundPresentation();
  EXPECT_STREQ(ui::FindObject(service::ConfigPage1(), 364).format, "###.###");
  service::ApplyKilogramPresentation();
  EXPECT_STREQ(ui::FindObject(service::ConfigPage2(), 418).format, "#.###");
  // The delays in seconds follow at every load, keeping their limits.
  service::ApplyConfigToScreens();
  EXPECT_STREQ(ui::FindObject(service::ConfigPage2(), 434).format, "#.##");
  EXPECT_STREQ(ui::FindObject(service::ConfigPage2(), 435).format, "#.###");
  const ui::ScreenObject& flap_delay = ui::FindObject(service::ConfigPage2(), 366);
  EXPECT_STREQ(flap_delay.format, "##.##");
  EXPECT_FLOAT_EQ(flap_delay.max, 30.0f);
}

// 16 lanes give a maximum of 13 for field 362.
TEST_F(ApplyConfigToScreens, NominalBucketsAreLimitedToAllButThree) {
  formats::machine_config.Banen = 16;
  service::ApplyConfigToScreens();
  EXPECT_FLOAT_EQ(ui::FindObject(service::ConfigPage1(), 362).max, 13.0f);
}

TEST_F(ApplyConfigToScreens, ScaleIntervalIsShown) {
  formats::machine_config.IJkeenheid = 5;
  service::ApplyConfigToScreens();
  EXPECT_EQ(TextOn(service::ConfigPage2(), 482), "5");
}

// A nonzero MachNr turns field 360 into a label moved to y 124.
TEST_F(ApplyConfigToScreens, SavedMachineNumberBecomesTextLevelWithItsCaption) {
  formats::machine_config.MachNr = 1234;
  service::ApplyConfigToScreens();
  const ui::ScreenObject& field = ui::FindObject(service::ConfigPage1(), 360);
  EXPECT_EQ(field.type, ui::OBJ_LABEL);
  EXPECT_EQ(field.y, 124);
}

TEST_F(ApplyConfigToScreens, WithoutLosbTheMainScreenHidesLaneB) {
  formats::machine_config.Losb = 0;
  service::ApplyConfigToScreens();
  for (int16_t id : {419, 118, 120, 122, 124})
    EXPECT_EQ(ui::FindObject(screens::MainScreenTable(), id).type, ui::OBJ_HIDDEN) << id;
  // Object 117 stays a label while lane B's objects are hidden.
  EXPECT_EQ(ui::FindObject(screens::MainScreenTable(), 117).type, ui::OBJ_LABEL);
}

// What the scale interval field showed when each screen step ran.
std::vector<std::string>& StepsSeen() {
  static std::vector<std::string> seen;
  return seen;
}

// One instantiation per stage gives each hook its own captureless function, recording the stage's
// number and field 482's text.
template <service::ConfigStage stage>
void RecordStep() {
  StepsSeen().push_back(std::to_string(static_cast<int>(stage)) + ":" + TextOn(service::ConfigPage2(), 482));
}

// The screens' steps run at their points among the pages' steps: after the
// masks and before the scale interval is shown, after it, and last.
TEST_F(ApplyConfigToScreens, ScreenStepsRunAtTheirPointsAmongThePageSteps) {
  using service::ConfigStage;
  service::AddConfigHook(ConfigStage::AfterMachineNumber, RecordStep<ConfigStage::AfterMachineNumber>);
  service::AddConfigHook(ConfigStage::AfterScaleInterval, RecordStep<ConfigStage::AfterScaleInterval>);
  service::AddConfigHook(ConfigStage::AfterPageMasks, RecordStep<ConfigStage::AfterPageMasks>);
  // Field 482 is emptied first, so an empty entry shows a step that ran before the scale interval
  // was written. The hooks are registered out of order, yet the expected list is in stage order.
  ui::SetObjectText(service::ConfigPage2(), 482, "");
  machine_config.IJkeenheid = 7;
  StepsSeen().clear();
  service::ApplyConfigToScreens();
  EXPECT_EQ(StepsSeen(), (std::vector<std::string>{"0:", "1:7", "2:7"}));
}

}  // namespace
