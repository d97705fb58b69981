// The console's state as JSON: the one text every report of it sends.
#include "app/console_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using app::ConsoleState;

// Sets only the fields the cases vary. Every other field keeps its default, which is why the first
// case expects "machine":0, "version":"" and "language":null.
ConsoleState State(int number, std::string name, std::optional<bool> hand, std::string line, bool alarm,
                   ConsoleState::Link link) {
  ConsoleState state;
  state.program_number = number;
  state.program_name = std::move(name);
  state.hand_mode = hand;
  state.status_line = std::move(line);
  state.status_alarm = alarm;
  state.link = link;
  return state;
}

// The machine, the set weight and the version of a console that runs a
// program the unit has taken.
ConsoleState Running(ConsoleState state) {
  state.machine = 1234;
  state.delivery = ConsoleState::Delivery::Delivered;
  // The trailing blank is in the text on purpose: the expected JSON has "0,500 kg", so padding is
  // trimmed.
  state.set_weight = "0,500 kg ";
  state.set_weight_g = 500;
  state.version = "05.07";
  state.language = "nl";
  return state;
}

// Each case's JSON is the whole expected text. Together they show these rules: a program number 0
// gives "program":null, and hand_mode unset gives "mode":null. "alarm" repeats the status text
// only when status_alarm is true. Trailing blanks are cut from names and the status line. Code
// page 437 bytes come out as UTF-8, with quotes escaped.
TEST(ConsoleStateTest, JsonFieldsTextsInUtf8WithoutPadding) {
  struct Case {
    const char* name;
    ConsoleState state;
    const char* json;
  };
  ConsoleState not_yet = State(7, "APPELS", false, "", false, ConsoleState::Link::Up);
  // Unlike the first case, a set weight text is present here, so even "0,000 kg" with g 0 gives an
  // object rather than null.
  not_yet.delivery = ConsoleState::Delivery::Pending;
  not_yet.set_weight = "0,000 kg";
  not_yet.set_weight_g = 0;
  // A copy of not_yet with only the delivery changed, so the two expected texts differ in
  // "delivery" alone.
  ConsoleState given_up = not_yet;
  given_up.delivery = ConsoleState::Delivery::GivenUp;
  const Case cases[] = {
      {"nothing running, no link",
       State(0, "", false, "AB-    00  Wacht op bakjes   ", false, ConsoleState::Link::Off),
       R"({"machine":0,"program":null,"set_weight":null,"mode":"automatic",)"
       R"("status_line":{"text":"AB-    00  Wacht op bakjes","alarm":false},"alarm":null,"link":"off","version":"","language":null})"},
      {"a program in hand operation, an alarm",
       Running(State(5, "KAAS 500G           ", true, "Bak 3 overgewicht", true, ConsoleState::Link::Up)),
       R"({"machine":1234,"program":{"number":5,"name":"KAAS 500G","delivery":"delivered","unit_runs_another":false},)"
       R"("set_weight":{"text":"0,500 kg","g":500},)"
       R"("mode":"hand","status_line":{"text":"Bak 3 overgewicht","alarm":true},"alarm":"Bak 3 overgewicht",)"
       R"("link":"up","version":"05.07","language":"nl"})"},
      {"code page 437 letters and signs, quotes escaped; before the unit's first reply",
       State(90, "\x9a" "ber \"M\x82lange\" 5\xf8", std::nullopt, "", false, ConsoleState::Link::Down),
       R"({"machine":0,"program":{"number":90,"name":"Über \"Mélange\" 5°","delivery":null,"unit_runs_another":false},"set_weight":null,)"
       R"("mode":null,"status_line":{"text":"","alarm":false},"alarm":null,"link":"down","version":"","language":null})"},
      {"a program the unit does not have yet", not_yet,
       R"({"machine":0,"program":{"number":7,"name":"APPELS","delivery":"pending","unit_runs_another":false},)"
       R"("set_weight":{"text":"0,000 kg","g":0},"mode":"automatic","status_line":{"text":"","alarm":false},)"
       R"("alarm":null,"link":"up","version":"","language":null})"},
      {"a program the console gave up sending", given_up,
       R"({"machine":0,"program":{"number":7,"name":"APPELS","delivery":"given_up","unit_runs_another":false},)"
       R"("set_weight":{"text":"0,000 kg","g":0},"mode":"automatic","status_line":{"text":"","alarm":false},)"
       R"("alarm":null,"link":"up","version":"","language":null})"},
  };
  // The comparison is exact, so field order, the lack of blanks and null versus "" all count.
  for (const Case& c : cases) EXPECT_EQ(app::ConsoleStateJson(c.state), c.json) << c.name;
}

}  // namespace
