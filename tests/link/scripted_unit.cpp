#include "scripted_unit.h"

#include "app/console_files.h"
#include "app/switches.h"
#include "service/machine_config.h"
#include "ui/screen_object.h"

namespace unit_link::testing_unit {

ScriptedLink::ScriptedLink() {
  app::switches = app::Switches{};
  app::save_record = app::SaveRecord{};
  app::save_changed = 0;
  service::machine_config = service::MachineConfig{};
  ui::SetCurrentTable(nullptr);
  wait.Attach(link);
  link.serial.Opened();
  link.poll.Start();
}

ScriptedLink::~ScriptedLink() {
  app::switches = app::Switches{};
}

}  // namespace unit_link::testing_unit
