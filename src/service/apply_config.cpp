#include "service/apply_config.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/truncate_clamped.h"
#include "service/config_pages.h"
#include "formats/machine_config.h"
#include "formats/weights.h"
#include "ui/screen_object.h"

namespace service {
namespace {

using PageTable = ui::ScreenTable& (*)();

// The weight fields of the pages and LowLevel, each with its mask ("%c"
// stands for the decimal separator) and limits in kilograms and in pounds.
// The weight fields carry the record's value in grams; LowLevel is whole
// kilograms or pounds.
struct UnitField {
  PageTable page = nullptr;
  int16_t id = 0;
  int32_t (*grams)(const formats::MachineConfig&) = nullptr;  // none for LowLevel
  std::string_view kg_format;
  float kg_min = 0.0f;
  float kg_max = 0.0f;
  std::string_view lb_format;
  float lb_min = 0.0f;
  float lb_max = 0.0f;
};

template <auto member>
int32_t Grams(const formats::MachineConfig& config) {
  return config.*member;
}

using C = formats::MachineConfig;

constexpr UnitField kUnitFields[] = {
    {ConfigPage1, 364, Grams<&C::MaxSol>, "##%c###", 0.1f, 60.0f, "###%c###", 0.1f, 132.277f},
    {ConfigPage1, 367, Grams<&C::RefGew>, "#%c###", 0.1f, 5.0f, "##%c###", 0.1f, 11.023f},
    {ConfigPage1, 370, Grams<&C::MinSol>, "#%c###", 0.1f, 5.0f, "##%c###", 0.1f, 11.023f},
    {ConfigPage1, 368, Grams<&C::MinRB>, "#%c###", 0.1f, 5.0f, "##%c###", 0.1f, 11.023f},
    {ConfigPage1, 369, Grams<&C::MaxRB>, "#%c###", 0.1f, 5.2f, "##%c###", 0.1f, 11.464f},
    {ConfigPage2, 363, Grams<&C::TarraStep>, "#%c###", 0.1f, 5.0f, "##%c###", 0.1f, 11.023f},
    {ConfigPage2, 416, Grams<&C::GSpan>, "#%c###", 0.1f, 9.0f, "##%c###", 0.1f, 19.842f},
    {ConfigPage2, 418, Grams<&C::GTarMax>, "#%c###", 0.1f, 5.0f, "##%c###", 0.1f, 11.023f},
    {ConfigPage2, 496, nullptr, "##", 0.0f, 30.0f, "##", 0.0f, 66.0f},
};

constexpr int16_t kLowLevelField = 496;

// The "[kg]" / "[lb]" labels beside the weight fields and LowLevel.
struct UnitLabel {
  PageTable page = nullptr;
  int16_t id = 0;
};

constexpr UnitLabel kUnitLabels[] = {
    {ConfigPage1, 467}, {ConfigPage1, 468}, {ConfigPage1, 466}, {ConfigPage1, 469}, {ConfigPage1, 470},
    {ConfigPage2, 471}, {ConfigPage2, 472}, {ConfigPage2, 474}, {ConfigPage2, 499},
};

// The delays of Config (2), shown in seconds: their masks, whose separator
// is the language's.
struct SecondsField {
  int16_t id = 0;
  std::string_view format;
};

constexpr SecondsField kSecondsFields[] = {{434, "#%c##"}, {435, "#%c###"}, {366, "##%c##"}};

std::string WithDecimalSeparator(std::string_view pattern) {
  std::string format;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "%c") {
      format += ui::DecimalSeparator();
      ++i;
    } else {
      format += pattern[i];
    }
  }
  return format;
}

void ApplyPresentation(bool pounds) {
  for (const UnitField& field : kUnitFields) {
    const std::string_view pattern = pounds ? field.lb_format : field.kg_format;
    ui::SetObjectFormat(field.page(), field.id, WithDecimalSeparator(pattern), pounds ? field.lb_min : field.kg_min,
                        pounds ? field.lb_max : field.kg_max);
  }
  for (const UnitLabel& label : kUnitLabels) ui::SetObjectText(label.page(), label.id, pounds ? "[lb]" : "[kg]");
}

void ConvertPageWeights(bool to_pounds) {
  for (const UnitField& field : kUnitFields) {
    if (field.grams == nullptr) {
      // LowLevel: whole pounds truncated as a load shows them, whole
      // kilograms rounded as a save stores them, so that a switch there and
      // back gives the same number.
      int16_t whole = 0;
      ui::GetObjectInt(field.page(), field.id, whole);
      const double converted = to_pounds ? formats::PoundsOf(whole) : formats::KilogramsOf(whole) + 0.5;
      ui::SetObjectInt(field.page(), field.id, formats::TruncateClamped<int16_t>(converted));
      continue;
    }
    float shown = 0.0f;
    ui::GetObjectFloat(field.page(), field.id, shown);
    const double converted = to_pounds ? formats::PoundsOf(shown) : formats::KilogramsOf(shown);
    ui::SetObjectFloat(field.page(), field.id, static_cast<float>(converted), 3);
  }
}

// B Nominaal: a discharge takes at most all buckets but three.
void LimitNominalBuckets() { ui::FindObject(ConfigPage1(), 362).max = static_cast<float>(formats::machine_config.Banen - 3); }

// The weight fields in kilograms or pounds with three decimals, LowLevel in
// whole kilograms or whole pounds, with the masks, limits and unit labels
// of that unit.
void ShowUnitDependentValues() {
  const bool pounds = formats::machine_config.Lbs != 0;
  for (const UnitField& field : kUnitFields) {
    if (field.grams == nullptr) continue;
    const int32_t grams = field.grams(formats::machine_config);
    ui::SetObjectFloat(field.page(), field.id, static_cast<float>(formats::DisplayUnits(grams, pounds)), 3);
  }
  const int16_t low_level =
      pounds ? formats::TruncateClamped<int16_t>(formats::PoundsOf(formats::machine_config.LowLevel)) : formats::machine_config.LowLevel;
  ui::SetObjectInt(ConfigPage2(), kLowLevelField, low_level);
  ApplyPresentation(pounds);
}

// The limits of each field stay as its table has them.
void ApplySecondsMasks() {
  for (const SecondsField& field : kSecondsFields) {
    const ui::ScreenObject& object = ui::FindObject(ConfigPage2(), field.id);
    ui::SetObjectFormat(ConfigPage2(), field.id, WithDecimalSeparator(field.format), object.min, object.max);
  }
}

void ShowScaleInterval() { ui::SetObjectInt(ConfigPage2(), 482, formats::machine_config.IJkeenheid); }

// Once a machine number is saved it is plain text on the page, level with
// its caption, and can no longer be changed there.
void LockMachineNumber() {
  if (formats::machine_config.MachNr == 0) return;
  ui::ScreenTable& page = ConfigPage1();
  ui::ScreenObject& field = ui::FindObject(page, 360);
  field.type = ui::OBJ_LABEL;
  field.highlight = 0;
  field.y = ui::FindObject(page, 319).y;
  field.redraw = 1;
}

std::vector<std::pair<ConfigStage, ConfigHook>>& ConfigHooks() {
  static std::vector<std::pair<ConfigStage, ConfigHook>> hooks;
  return hooks;
}

void RunConfigHooks(ConfigStage stage) {
  for (const auto& [at, hook] : ConfigHooks())
    if (at == stage) hook();
}

}  // namespace

void ApplyPoundPresentation() { ApplyPresentation(true); }

void ApplyKilogramPresentation() { ApplyPresentation(false); }

void ConvertPageWeightsToPounds() { ConvertPageWeights(true); }

void ConvertPageWeightsToKilograms() { ConvertPageWeights(false); }

void AddConfigHook(ConfigStage stage, ConfigHook hook) {
  for (const auto& [at, added] : ConfigHooks())
    if (at == stage && added == hook) return;
  ConfigHooks().emplace_back(stage, hook);
}

void ApplyConfigToScreens() {
  LimitNominalBuckets();
  ShowUnitDependentValues();
  ApplySecondsMasks();
  RunConfigHooks(ConfigStage::AfterPageMasks);
  ShowScaleInterval();
  RunConfigHooks(ConfigStage::AfterScaleInterval);
  LockMachineNumber();
  RunConfigHooks(ConfigStage::AfterMachineNumber);
}

}  // namespace service
