// Who is logged in at the console, and the role check before each
// protected action. With named users off (the default) every check passes
// and nothing here shows: the console behaves as it always has.
//
// With them on, the console starts with nobody logged in (what it does by
// itself is "console"'s); a protected action asks for a log-in when the
// user logged in (if any) may not take it, and refuses it with a clear
// message when the user who logged in may not either. The unit's own access
// code and the service password are still asked after this check. The
// user is logged out after the idle time, or by F9 on the main screen.
#pragma once

#include <optional>
#include <string>

#include "users/roles.h"
#include "users/user_list.h"

namespace screens {

bool UsersOn();

// The name of the user logged in; empty when nobody is.
const std::string& LoggedInUser();

// Before a protected action: whether it may go on (see above).
bool MayDo(users::Action action);

// F9 on the main screen: log in, or log out the user logged in.
void LogInOrOut();

// Every turn of the main screen without a key: logs the user out once the
// keys have rested for the idle time.
void CheckIdleLogout();

// At start-up, with users on: nobody logged in; with no user at all yet,
// the console asks for the first administrator.
void StartUserSession();

// The users file for the user management screen: the list, or nothing
// after telling why; saved, or false after telling why not.
std::optional<users::UserList> LoadUserList();
bool SaveUserList(const users::UserList& list);
// After a change to the list: the user logged in follows a new role, and
// is logged out when disabled.
void UserListChanged(const users::UserList& list);
// Whether the user logged in may still manage users.
bool MayStillManageUsers();

// The browser view's key sessions: while one lasts, protected actions are
// checked against the view's own user (ZELO_REMOTE_USER), never the one
// logged in at the panel, and are done as "remote:<name>".
void RemoteKeySessionBegins();
void RemoteKeySessionEnds();

// What the status line shows at its right end: the user logged in (or
// "---"); empty with users off.
std::string StatusLineUser();

}  // namespace screens
