#include "service/info_window.h"

#include <cstdio>
#include <string>

#include "link/live_values.h"
#include "link/status_poll.h"
#include "service/apply_config.h"
#include "service/config_pages.h"
#include "service/machine_config.h"
#include "service/screen_hooks.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace service {

namespace {

constexpr int16_t kDrawIntervalHundredths = 20;

constexpr int16_t kSoftwareVersionId = 149;
constexpr int16_t kSoftwareDateId = 150;
constexpr int16_t kConfiguredNumberId = 151;
constexpr int16_t kCalibrationCheckId = 152;
constexpr int16_t kCalibrationCounterId = 153;
constexpr int16_t kReferenceWeightId = 154;
constexpr int16_t kLanesId = 155;
constexpr int16_t kUnitNumberId = 156;  // only when it differs from the configured one
constexpr int16_t kVariantId = 494;
constexpr int16_t kConsoleVersionId = 497;

void PresentSystemValues(const unit_link::LiveValues& values, unit_link::LiveChange change) {
  if (change != unit_link::LiveChange::SystemValues) return;
  ui::ScreenTable& info = InfoWindowTable();
  const uint16_t version = values.software_version.value;
  char text[32];
  std::snprintf(text, sizeof text, "V%u.%03u", version / 1000u, version % 1000u);
  ui::SetObjectText(info, kSoftwareVersionId, text);
  std::snprintf(text, sizeof text, "%-4d", values.variant.value);
  ui::SetObjectText(info, kVariantId, text);
  ui::SetObjectText(info, kSoftwareDateId, values.software_date.value);

  char unit_number[16];
  char configured_number[16];
  std::snprintf(unit_number, sizeof unit_number, "%05u", values.machine_number.value);
  std::snprintf(configured_number, sizeof configured_number, "%05ld", static_cast<long>(formats::machine_config.MachNr));
  if (std::string(unit_number) != configured_number) ui::SetObjectText(info, kUnitNumberId, unit_number);
  ui::SetObjectText(info, kConfiguredNumberId, configured_number);
  std::snprintf(text, sizeof text, "%05X", values.calibration_check.value);
  ui::SetObjectText(info, kCalibrationCheckId, text);
  ui::SetObjectText(info, kCalibrationCounterId, std::to_string(values.calibration_counter.value));
}

// The machine configuration's values: on opening, and after every load of
// the configuration (a save on the pages opened from here reloads it), so
// that the window shows what was saved without being opened again.
void ShowConfiguredValues() {
  ui::ScreenTable& table = InfoWindowTable();
  ui::SetObjectText(table, kReferenceWeightId, formats::ReferenceWeightText(formats::machine_config, ui::DecimalSeparator()));
  ui::SetObjectText(table, kLanesId, std::to_string(formats::machine_config.Banen));
}

}  // namespace

void RegisterInfoWindowPresenter() {
  unit_link::AddLivePresenter(PresentSystemValues);
  AddConfigHook(ConfigStage::AfterMachineNumber, ShowConfiguredValues);
}

int16_t RunInfoWindow() {
  const ui::HelpScope help(&InfoWindowHelp());
  ui::ScreenTable& table = InfoWindowTable();
  // The unit's system values, in turns with the live page that keeps
  // counting and weighing the packs while the window is open.
  unit_link::RequestPageOneBesideLive();
  ShowConfiguredValues();
  ui::RedrawTable(table);
  for (;;) {
    // The poll writes the unit's values into the window; they are drawn
    // here, between keys.
    const int16_t key = ui::ReadKey(kDrawIntervalHundredths);
    ui::FlushKeys();
    if (key == ui::KEY_ESC || key == ui::KEY_F2) {
      unit_link::RequestStatusPage(0);
      ui::DrawScreenBackground();
      ui::DrawTable(MainScreen());
      return key;
    }
    // The pages draw the main screen and this window again when they close.
    if (key == ui::KEY_F5) RunConfigPages();
    ui::DrawTable(table);
  }
}

void ShowConsoleVersion(const std::string& text) { ui::SetObjectText(InfoWindowTable(), kConsoleVersionId, text); }

}  // namespace service
