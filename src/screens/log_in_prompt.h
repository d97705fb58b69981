// The log-in of a named user: a name (the letters on a finger's keypad)
// and a PIN (shown as stars). The same prompt, with the PIN asked twice,
// makes the first administrator when there is no user yet.
#pragma once

#include <optional>
#include <string>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& LogInTable();
service::ScreenLanguage LogInLanguage();

struct TypedLogIn {
  bool confirmed = false;
  std::string name;
  std::string pin;
  std::string pin_again;  // the first administrator's prompt only
};

// Runs the prompt over the screen shown and draws that screen again after
// it. The typed texts are cleared from the table whatever the outcome; the
// caller wipes the PIN once it is checked. `name` stands in the name field
// at the start.
TypedLogIn AskLogIn(const std::string& name = "");
TypedLogIn AskFirstAdministrator();
// A short reason for a change; nothing when cancelled or left empty.
std::optional<std::string> AskReason();

// A name and a new PIN typed twice, under the title of the message given;
// the name field starts with `name`.
TypedLogIn AskNameAndNewPin(int title_message, const std::string& name);

}  // namespace screens
