// The two prompts that keep service actions from casual use: the service
// password before the configuration pages, and the access code before the
// calibration screen's gain, amplification and calibration actions. With
// DroogTest set in the machine configuration both grant access at once.
#pragma once

#include <cstdint>
#include <string>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& PasswordTable();
ui::ScreenTable& AccessCodeTable();
// The prompts' objects that take language messages.
service::ScreenLanguage PasswordLanguage();
service::ScreenLanguage AccessCodeLanguage();

// The service password: ZELO_SERVICE_PASSWORD when set and not empty, else
// the built-in one. It is never shown, logged or written anywhere.
std::string ServicePassword();

// 1 when the password was given (in any letter case), 0 otherwise; a wrong
// one confirmed is told in a box ("Wachtwoord onjuist") the operator closes.
// The Info window is drawn again afterwards.
int16_t AskServicePassword();

// Shows the code to give (the machine number) in a notice, then asks for it.
// 1 when it was given exactly, 0 otherwise. The options menu's tab bar and
// the screen that was current are drawn again afterwards.
int16_t AskAccessCode();

}  // namespace screens
