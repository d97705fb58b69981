// The console's state as others outside it see it: the machine, the running
// program and its set weight, hand or automatic operation, the status line
// and the alarm on it, the link and the console's version. Gathered on the
// console's thread; the JSON text is what the browser view serves as
// /status.json and what the plant's broker gets as the retained state, so
// that every reader sees the same fields.
#pragma once

#include <optional>
#include <string>

namespace app {

struct ConsoleState {
  int machine = 0;           // the machine number of the configuration
  int program_number = 0;    // 1..90 as the operator numbers them; 0 for none
  std::string program_name;  // the program's button text, code page 437
  std::string set_weight;    // as the main screen shows it, code page 437
  std::optional<double> set_weight_g;  // the running program's target in grams
  bool hand_mode = false;
  std::string status_line;   // as the status line shows it, code page 437
  bool status_alarm = false;  // the status line is red
  enum class Link { Off, Down, Up };
  Link link = Link::Off;      // Off: started with -n
  std::string version;        // the console's version
};

// Console thread only: reads the screens' and the link's records.
ConsoleState CurrentConsoleState();

// {"machine":12,
//  "program":{"number":5,"name":"KAAS 500G"} or null,
//  "set_weight":{"text":"0,500 kg","g":500} ("g" null without a program),
//  "mode":"hand"|"automatic",
//  "status_line":{"text":"...","alarm":false},
//  "alarm":the status line's text while it shows an alarm, else null,
//  "link":"up"|"down"|"off",
//  "version":"05.07"}
// Texts in UTF-8, trailing blanks removed.
std::string ConsoleStateJson(const ConsoleState& state);

// CurrentConsoleState as JSON: the browser view's source of its state.
std::string CurrentConsoleStateJson();

}  // namespace app
