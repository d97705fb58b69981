/*
 * Gathers what the console shows and knows about itself into a ConsoleState and renders it as JSON
 * for outside readers. Each part is filled only when its source is ready: a running program, live
 * values from the unit, or an answer from the unit. A part left unfilled becomes null in the JSON.
 * The status line comes from whatever screen is on top, falling back to the main screen's.
 */
#include "app/console_state.h"

#include <nlohmann/json.hpp>

#include "formats/switches.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "platform/outside_text.h"
#include "record/run_statistics.h"
#include "screens/main_screen.h"
#include "service/languages.h"
#include "formats/weighing_program.h"
#include "formats/machine_config.h"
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
  // Any value outside the enumerators reads as "off".
  return "off";
}

const char* DeliveryName(ConsoleState::Delivery delivery) {
  switch (delivery) {
    case ConsoleState::Delivery::Pending:
      return "pending";
    case ConsoleState::Delivery::Delivered:
      return "delivered";
    case ConsoleState::Delivery::GivenUp:
      return "given_up";
    case ConsoleState::Delivery::Unknown:
      break;
  }
  // Unknown has no name; the JSON writer turns the null pointer into a JSON null.
  return nullptr;
}

ConsoleState::Delivery DeliveryOf(unit_link::ProgramDelivery delivery) {
  switch (delivery) {
    case unit_link::ProgramDelivery::Pending:
      return ConsoleState::Delivery::Pending;
    case unit_link::ProgramDelivery::Delivered:
      return ConsoleState::Delivery::Delivered;
    case unit_link::ProgramDelivery::GivenUp:
      return ConsoleState::Delivery::GivenUp;
    case unit_link::ProgramDelivery::Unknown:
      break;
  }
  return ConsoleState::Delivery::Unknown;
}

}  // namespace

ConsoleState CurrentConsoleState() {
  ConsoleState state;
  ui::ScreenTable& main_table = screens::MainScreenTable();
  state.machine = static_cast<int>(formats::machine_config.MachNr);
  // running_program is zero-based and negative when nothing runs; then program_number stays 0 and
  // the JSON program is null. Example: running 0 is program 1.
  if (const int16_t running = screens::main_screen_state.running_program; running >= 0) {
    state.program_number = running + 1;
    state.program_name = std::string(ui::TextOf(ui::FindObject(main_table, kProgramNameId)));
    state.delivery = DeliveryOf(unit_link::ProgramDeliveryState());
    state.unit_runs_another = unit_link::UnitRunsAnotherProgram();
  }
  // The set weight the unit runs with, not the one of the program the
  // console would like it to run.
  if (unit_link::LiveValuesKnown()) {
    state.set_weight = std::string(ui::TextOf(ui::FindObject(main_table, kSetWeightId)));
    // Live values known only gives the weight as shown; set_weight_g is filled only if the
    // conversion yields a value.
    state.set_weight_g = record::WeightInGrams(unit_link::CurrentLiveValues().set_weight.value, !ui::WeightsInGrams());
  }
  state.version = formats::kConsoleVersion;
  state.language = service::LanguageInUse();
  // Until the unit has answered, hand_mode stays empty and the JSON mode is null.
  if (unit_link::UnitHasAnswered())
    state.hand_mode = (static_cast<uint16_t>(unit_link::StatusWord(protocol::status::kFaultByte)) & 0x0800) != 0;
  // The status line of the screen shown; a pop-up without one leaves the
  // main screen's in view around it.
  const ui::ScreenObject* line = nullptr;
  if (ui::ScreenTable* current = ui::CurrentTable(); current != nullptr) {
    // FindObject returns the spare object when the id is absent, so comparing addresses tells a
    // real status line from none.
    if (ui::ScreenObject& object = ui::FindObject(*current, kStatusLineId); &object != &ui::SpareObject())
      line = &object;
  }
  if (line == nullptr) line = &ui::FindObject(main_table, kStatusLineId);
  if (line != &ui::SpareObject()) {
    state.status_line = std::string(ui::TextOf(*line));
    // Only the red box types count as an alarm.
    state.status_alarm = line->type == ui::OBJ_BOX_RED_TEXT || line->type == ui::OBJ_BOX_RED;
  }
  // With LinkEnabled cleared by -n, link keeps its default and the link is not asked about.
  if (formats::switches.LinkEnabled != 0)
    state.link = unit_link::LinkIsDown() ? ConsoleState::Link::Down : ConsoleState::Link::Up;
  return state;
}

std::string ConsoleStateJson(const ConsoleState& state) {
  nlohmann::ordered_json json;
  json["machine"] = state.machine;
  // program_number is positive only when a program runs, matching the test in CurrentConsoleState.
  if (state.program_number > 0) {
    const char* delivery = DeliveryName(state.delivery);
    json["program"] = {{"number", state.program_number},
                       {"name", OutsideText(state.program_name)},
                       {"delivery", delivery != nullptr ? nlohmann::ordered_json(delivery) : nullptr},
                       {"unit_runs_another", state.unit_runs_another}};
  } else {
    json["program"] = nullptr;
  }
  if (state.set_weight) {
    // The shown text is always given with the weight; "g" stays null when no gram value came with
    // it.
    json["set_weight"] = {{"text", OutsideText(*state.set_weight)}, {"g", nullptr}};
    if (state.set_weight_g) json["set_weight"]["g"] = *state.set_weight_g;
  } else {
    json["set_weight"] = nullptr;
  }
  if (state.hand_mode) {
    json["mode"] = *state.hand_mode ? "hand" : "automatic";
  } else {
    json["mode"] = nullptr;
  }
  json["status_line"] = {{"text", OutsideText(state.status_line)}, {"alarm", state.status_alarm}};
  // alarm repeats the status text only while the line is red, so a reader can test one key.
  json["alarm"] = state.status_alarm ? nlohmann::ordered_json(OutsideText(state.status_line)) : nullptr;
  json["link"] = LinkName(state.link);
  json["version"] = state.version;
  // An empty language becomes null rather than an empty string.
  json["language"] = state.language.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(state.language);
  return json.dump();
}

std::string CurrentConsoleStateJson() { return ConsoleStateJson(CurrentConsoleState()); }

}  // namespace app
