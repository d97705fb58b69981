// The console's state as JSON: the one text every report of it sends.
#include "app/console_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::ConsoleState;

ConsoleState State(int number, std::string name, bool hand, std::string line, bool alarm, ConsoleState::Link link) {
  ConsoleState state;
  state.program_number = number;
  state.program_name = std::move(name);
  state.hand_mode = hand;
  state.status_line = std::move(line);
  state.status_alarm = alarm;
  state.link = link;
  return state;
}

TEST(ConsoleStateTest, JsonFieldsTextsInUtf8WithoutPadding) {
  struct Case {
    const char* name;
    ConsoleState state;
    const char* json;
  };
  const Case cases[] = {
      {"nothing running, no link",
       State(0, "", false, "AB-    00  Wacht op bakjes   ", false, ConsoleState::Link::Off),
       R"({"program":null,"mode":"automatic","status_line":{"text":"AB-    00  Wacht op bakjes","alarm":false},"link":"off"})"},
      {"a program in hand operation, an alarm",
       State(5, "KAAS 500G           ", true, "Bak 3 overgewicht", true, ConsoleState::Link::Up),
       R"({"program":{"number":5,"name":"KAAS 500G"},"mode":"hand","status_line":{"text":"Bak 3 overgewicht","alarm":true},"link":"up"})"},
      {"code page 437 letters and signs, quotes escaped",
       State(90, "\x9a" "ber \"M\x82lange\" 5\xf8", false, "", false, ConsoleState::Link::Down),
       R"({"program":{"number":90,"name":"Über \"Mélange\" 5°"},"mode":"automatic","status_line":{"text":"","alarm":false},"link":"down"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::ConsoleStateJson(c.state), c.json) << c.name;
}

}  // namespace
