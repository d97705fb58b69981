#include "app/console_state.h"

#include <nlohmann/json.hpp>

#include "app/switches.h"
#include "link/status_poll.h"
#include "platform/code_page_437.h"
#include "screens/main_screen.h"
#include "ui/screen_object.h"

namespace app {

namespace {

// The main screen's running program name and status line.
constexpr int16_t kProgramNameId = 130;
constexpr int16_t kStatusLineId = 131;

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// A screen text (code page 437) for the world outside: UTF-8, without the
// blanks that pad it to its field.
std::string OutsideText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  std::string utf8;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    AppendUtf8(utf8, platform::kCodePage437ToUnicode[byte]);
  }
  return utf8;
}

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
  if (const int16_t running = screens::main_screen_state.running_program; running >= 0) {
    state.program_number = running + 1;
    state.program_name = std::string(ui::TextOf(ui::FindObject(main_table, kProgramNameId)));
  }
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
  if (state.program_number > 0) {
    json["program"] = {{"number", state.program_number}, {"name", OutsideText(state.program_name)}};
  } else {
    json["program"] = nullptr;
  }
  json["mode"] = state.hand_mode ? "hand" : "automatic";
  json["status_line"] = {{"text", OutsideText(state.status_line)}, {"alarm", state.status_alarm}};
  json["link"] = LinkName(state.link);
  return json.dump();
}

std::string CurrentConsoleStateJson() { return ConsoleStateJson(CurrentConsoleState()); }

}  // namespace app
