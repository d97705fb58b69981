#include "app/console_state.h"

#include <nlohmann/json.hpp>

#include "app/switches.h"
#include "link/status_poll.h"
#include "platform/outside_text.h"
#include "screens/main_screen.h"
#include "screens/weighing_program.h"
#include "service/machine_config.h"
#include "ui/screen_object.h"

namespace app {

namespace {

// The main screen's running program name and status line.
constexpr int16_t kProgramNameId = 130;
constexpr int16_t kStatusLineId = 131;
constexpr int16_t kSetWeightId = 125;

using platform::OutsideText;

const char* LinkName(ConsoleState::Link link) {
  switch (link) {
    case ConsoleState::Link::Off:
      return "off";
    case ConsoleState::Link::Down:
      return "down";
    case ConsoleState::Link::Up:
      return "up";
  }
  return "off";
}

}  // namespace

ConsoleState CurrentConsoleState() {
  ConsoleState state;
  ui::ScreenTable& main_table = screens::MainScreenTable();
  state.machine = static_cast<int>(service::machine_config.MachNr);
  if (const int16_t running = screens::main_screen_state.running_program; running >= 0) {
    state.program_number = running + 1;
    state.program_name = std::string(ui::TextOf(ui::FindObject(main_table, kProgramNameId)));
    const screens::WeighingProgram& program = screens::current_program;
    state.set_weight_g = program.IsAccumulation() ? program.targetWeight * 1000.0 / 32.0 : program.targetWeight;
  }
  state.set_weight = std::string(ui::TextOf(ui::FindObject(main_table, kSetWeightId)));
  state.version = kConsoleVersion;
  state.hand_mode = screens::hand_mode != 0;
  // The status line of the screen shown; a pop-up without one leaves the
  // main screen's in view around it.
  const ui::ScreenObject* line = nullptr;
  if (ui::ScreenTable* current = ui::CurrentTable(); current != nullptr) {
    if (ui::ScreenObject& object = ui::FindObject(*current, kStatusLineId); &object != &ui::SpareObject())
      line = &object;
  }
  if (line == nullptr) line = &ui::FindObject(main_table, kStatusLineId);
  if (line != &ui::SpareObject()) {
    state.status_line = std::string(ui::TextOf(*line));
    state.status_alarm = line->type == ui::OBJ_BOX_RED_TEXT || line->type == ui::OBJ_BOX_RED;
  }
  if (switches.LinkEnabled != 0)
    state.link = unit_link::poll_state.link_down != 0 ? ConsoleState::Link::Down : ConsoleState::Link::Up;
  return state;
}

std::string ConsoleStateJson(const ConsoleState& state) {
  nlohmann::ordered_json json;
  json["machine"] = state.machine;
  if (state.program_number > 0) {
    json["program"] = {{"number", state.program_number}, {"name", OutsideText(state.program_name)}};
  } else {
    json["program"] = nullptr;
  }
  json["set_weight"] = {{"text", OutsideText(state.set_weight)}, {"g", nullptr}};
  if (state.set_weight_g) json["set_weight"]["g"] = *state.set_weight_g;
  json["mode"] = state.hand_mode ? "hand" : "automatic";
  json["status_line"] = {{"text", OutsideText(state.status_line)}, {"alarm", state.status_alarm}};
  json["alarm"] = state.status_alarm ? nlohmann::ordered_json(OutsideText(state.status_line)) : nullptr;
  json["link"] = LinkName(state.link);
  json["version"] = state.version;
  return json.dump();
}

std::string CurrentConsoleStateJson() { return ConsoleStateJson(CurrentConsoleState()); }

}  // namespace app
