// "Gebruikers": the named users for an administrator (F10 on the main
// screen, with users on): add a user, change a role, reset a PIN, disable
// or enable. A user is never removed, as old audit entries name them, and
// the last active administrator stays one. Every change is in the audit
// trail, written before the users file is replaced.
#pragma once

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& UserManagementTable();
service::ScreenLanguage UserManagementLanguage();

// Runs over the main screen and closes onto it.
void UserManagementScreen();

}  // namespace screens
