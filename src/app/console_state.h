// The console's state as others outside it see it: the running program, hand
// or automatic operation, the status line and the link. Gathered on the
// console's thread; the JSON text is what the browser view serves as
// /status.json, and what any other report of the state should send, so that
// every reader sees the same fields.
#pragma once

#include <string>

namespace app {

struct ConsoleState {
  int program_number = 0;    // 1..90 as the operator numbers them; 0 for none
  std::string program_name;  // the program's button text, code page 437
  bool hand_mode = false;
  std::string status_line;   // as the status line shows it, code page 437
  bool status_alarm = false;  // the status line is red
  enum class Link { Off, Down, Up };
  Link link = Link::Off;      // Off: started with -n
};

// Console thread only: reads the screens' and the link's records.
ConsoleState CurrentConsoleState();

// {"program":{"number":5,"name":"KAAS 500G"} or null,
//  "mode":"hand"|"automatic",
//  "status_line":{"text":"...","alarm":false},
//  "link":"up"|"down"|"off"}
// Texts in UTF-8, trailing blanks removed.
std::string ConsoleStateJson(const ConsoleState& state);

// CurrentConsoleState as JSON: the browser view's source of its state.
std::string CurrentConsoleStateJson();

}  // namespace app
