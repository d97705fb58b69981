/*
 * Resets the console's shared switches, save record, machine config and current table to defaults,
 * so each scripted test starts alike, then attaches the wait to the link and starts the poll.
 */
#include "scripted_unit.h"

#include "formats/console_files.h"
#include "formats/switches.h"
#include "service/machine_config.h"
#include "ui/screen_object.h"

namespace unit_link::testing_unit {

ScriptedLink::ScriptedLink() {
  formats::switches = formats::Switches{};
  formats::save_record = formats::SaveRecord{};
  formats::save_changed = 0;
  formats::machine_config = formats::MachineConfig{};
  ui::SetCurrentTable(nullptr);
  // Attach must come before any turn of the wait, because TurningWait starts with no link.
  wait.Attach(link);
  link.serial.Opened();
  link.poll.Start();
}

ScriptedLink::~ScriptedLink() {
  formats::switches = formats::Switches{};
}

}  // namespace unit_link::testing_unit
