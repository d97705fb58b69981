// A log-in tried against the list: the PIN checked against its hash,
// wrong tries counted, a lockout after too many of them, its end noticed at
// the next try. Pure but for the check of the PIN, which the caller hands
// in (the slow hash of platform/pin_hash.h; a fake in tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "users/user_list.h"
#include "users/user_settings.h"

namespace users {

enum class LogInResult : unsigned char {
  LoggedIn,
  WrongPin,      // tries_left more before a lockout
  LockedOutNow,  // this wrong PIN was the last try: locked until locked_until_ms
  LockedOut,     // still locked out; the PIN was not even checked
  Unknown,       // no such user
  Disabled,      // the user may no longer log in
};

struct LogInOutcome {
  LogInResult result = LogInResult::Unknown;
  int tries_left = 0;
  int64_t locked_until_ms = 0;
  bool lockout_ended = false;  // an earlier lockout had run out (to be audited)
  bool list_changed = false;   // the list must be written back
};

using SecretCheck = bool (*)(const std::string& hash, std::string_view pin);

LogInOutcome TryLogIn(UserList& list, std::string_view name, std::string_view pin, int64_t now_ms,
                      const UserSettings& settings, SecretCheck matches);

}  // namespace users
