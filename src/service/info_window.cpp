#include "service/info_window.h"

#include "link/status_poll.h"
#include "service/config_pages.h"
#include "service/machine_config.h"
#include "service/screen_hooks.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/render.h"

namespace service {

namespace {

constexpr int16_t kDrawIntervalHundredths = 20;

}  // namespace

int16_t RunInfoWindow() {
  ui::ScreenTable& table = InfoWindowTable();
  // The unit's system values, in turns with the live page that keeps
  // counting and weighing the packs while the window is open.
  unit_link::RequestPageOneBesideLive();
  ui::SetObjectText(table, 154, formats::ReferenceWeightText(formats::machine_config));
  ui::SetObjectText(table, 155, std::to_string(formats::machine_config.Banen));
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

}  // namespace service
