/*
 * Checks a named user's PIN and keeps the count of wrong tries on that user's record. The tests
 * run in a fixed order: an unknown name (Unknown, nothing changed), a disabled user, a lockout
 * still running (the PIN is not checked), a lockout that ran out (tries start again from zero),
 * then the PIN itself. list_changed tells the caller whether the record was altered.
 */
#include "users/log_in.h"

namespace users {

LogInOutcome TryLogIn(UserList& list, std::string_view name, std::string_view pin, int64_t now_ms,
                      const UserSettings& settings, SecretCheck matches) {
  LogInOutcome outcome;
  User* user = list.Find(name);
  if (user == nullptr) return outcome;
  if (!user->active) {
    outcome.result = LogInResult::Disabled;
    return outcome;
  }
  if (user->locked_until_ms != 0) {
    if (now_ms < user->locked_until_ms) {
      outcome.result = LogInResult::LockedOut;
      outcome.locked_until_ms = user->locked_until_ms;
      return outcome;
    }
    // The lockout ran out: a fresh count of tries from here.
    user->locked_until_ms = 0;
    user->failed_tries = 0;
    outcome.lockout_ended = true;
    outcome.list_changed = true;
  }
  if (matches(user->pin_hash, pin)) {
    outcome.result = LogInResult::LoggedIn;
    if (user->failed_tries != 0) outcome.list_changed = true;
    user->failed_tries = 0;
    return outcome;
  }
  outcome.list_changed = true;
  ++user->failed_tries;
  // Example: with lockout_tries 3, the first two wrong tries in a row answer WrongPin with 2 and
  // then 1 tries left, and the third sets the lockout.
  if (user->failed_tries >= settings.lockout_tries) {
    user->locked_until_ms = now_ms + settings.lockout_ms;
    outcome.result = LogInResult::LockedOutNow;
    outcome.locked_until_ms = user->locked_until_ms;
    return outcome;
  }
  outcome.result = LogInResult::WrongPin;
  outcome.tries_left = settings.lockout_tries - user->failed_tries;
  return outcome;
}

}  // namespace users
