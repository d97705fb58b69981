// The console's state as others outside it see it: the machine, the running
// program and whether the unit has it, the set weight, hand or automatic
// operation, the status line and the alarm on it, the link and the console's
// version. Gathered on the console's thread; the JSON text is what the
// browser view serves as /status.json and what the plant's broker gets as the
// retained state, so that every reader sees the same fields. What only the
// unit can tell (its set weight, hand or automatic) is unknown (null) until
// it has told it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct ConsoleState {
  int machine = 0;           // the machine number of the configuration
  int program_number = 0;    // 1..90 as the operator numbers them; 0 for none
  std::string program_name;  // the program's button text, code page 437
  // Whether the unit has the program: unknown for a program restored at
  // start-up that the unit has not asked for since.
  enum class Delivery { Unknown, Pending, Delivered, GivenUp };
  Delivery delivery = Delivery::Unknown;
  // The unit's set weight says it runs something else (switched at the
  // unit): what it weighs is not this program's.
  bool unit_runs_another = false;
  // The unit's set weight, once it has sent its live page: as the main
  // screen shows it (code page 437) and in whole grams.
  std::optional<std::string> set_weight;
  std::optional<int64_t> set_weight_g;
  std::optional<bool> hand_mode;  // once the unit has answered
  std::string status_line;   // as the status line shows it, code page 437
  bool status_alarm = false;  // the status line is red
  enum class Link { Off, Down, Up };
  Link link = Link::Off;      // Off: started with -n
  std::string version;        // the console's version
  std::string language;       // the screens' language: "nl", "gb", "d", ...; empty for another
};

// Console thread only: reads the screens' and the link's records.
ConsoleState CurrentConsoleState();

// {"machine":12,
//  "program":{"number":5,"name":"KAAS 500G",
//             "delivery":"delivered"|"pending"|"given_up"|null,
//             "unit_runs_another":false} or null,
//  "set_weight":{"text":"0,500 kg","g":500} or null,
//  "mode":"hand"|"automatic"|null,
//  "status_line":{"text":"...","alarm":false},
//  "alarm":the status line's text while it shows an alarm, else null,
//  "link":"up"|"down"|"off",
//  "version":"05.07",
//  "language":"nl"|"gb"|"d"|"f"|"e"|"pl" or null (a message file that is
//  none of the six)}
// Texts in UTF-8, trailing blanks removed; null where the unit has not
// told yet (before its first reply).
std::string ConsoleStateJson(const ConsoleState& state);

// CurrentConsoleState as JSON: the browser view's source of its state.
std::string CurrentConsoleStateJson();

}  // namespace app
