// The named users' settings, from the kiosk launcher's environment as the
// console's other settings are:
//   ZELO_USERS                 on/off (default off: the console behaves as
//                              it always has, with no log-in)
//   ZELO_USERS_LOCKOUT_TRIES   wrong PINs in a row before a lockout (1..99,
//                              default 5)
//   ZELO_USERS_LOCKOUT_SECONDS how long a lockout lasts (1..86400, default
//                              900)
//   ZELO_USERS_IDLE_SECONDS    keys-idle time after which the user is logged
//                              out (0 never, up to 86400; default 600)
//   ZELO_USERS_REASON          on: a program edit, a configuration change and
//                              a count set or reset ask for a short reason,
//                              kept in the audit entry (default off)
//   ZELO_REMOTE_USER           the user the browser view's keys act as
//                              (unset: the view may take no protected action)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace users {

struct UserSettings {
  bool enabled = false;
  int lockout_tries = 5;
  int64_t lockout_ms = 15 * 60 * 1000;
  int64_t idle_logout_ms = 10 * 60 * 1000;  // 0: never
  std::string remote_user;                   // empty: none
  bool ask_reason = false;
};

// The settings from a look-up of variables (nullptr for one not set). A
// value that does not read, or lies outside its range, keeps the default
// and is named in `problems`, so that start-up can say so.
using VariableLookup = std::function<const char*(const char* name)>;
UserSettings SettingsFrom(const VariableLookup& lookup, std::string& problems);

// The settings of this run, from the environment (read once), and what
// did not read in it (empty when all did), which stops the console.
const UserSettings& CurrentUserSettings();
const std::string& CurrentUserSettingsProblems();
// For tests and for start-up's own reading.
void SetCurrentUserSettings(const UserSettings& settings);

}  // namespace users
