// The console's named users: who they are, their role, whether they may
// log in, their PIN's hash and the state of a lockout. Users are never
// removed, as old audit entries name them; they are disabled. At least one
// active administrator always remains once there is one.
//
// The list is kept in c:\vxwork\users.txt (user_file.h), one user a line;
// these are the pure rules over it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "users/roles.h"

namespace users {

struct User {
  std::string name;
  Role role = Role::Operator;
  bool active = true;
  int failed_tries = 0;            // wrong PINs since the last log-in
  int64_t locked_until_ms = 0;     // calendar ms; 0 when not locked out
  std::string pin_hash;            // Argon2id, libsodium's string form
};

struct UserList {
  std::vector<User> users;

  User* Find(std::string_view name);
  const User* Find(std::string_view name) const;
  int ActiveAdministrators() const;
};

// A name as the console shows and the audit trail keeps it: 1 to 16
// letters, digits, blanks, '.', '-' or '_', not starting or ending with a
// blank, and not a word the trail uses for no person ("console", or one
// beginning "remote:"). Empty text when good, else why not (Dutch).
std::string NameProblem(std::string_view name);
// A PIN: 4 to 12 digits. Empty text when good, else why not (Dutch).
std::string PinProblem(std::string_view pin);

// The changes to the list, each checked; empty text when done, else why not
// (Dutch, shown to the administrator). The hash is made by the caller.
std::string AddUser(UserList& list, std::string_view name, Role role, std::string pin_hash);
std::string ChangeRole(UserList& list, std::string_view name, Role role);
std::string SetActive(UserList& list, std::string_view name, bool active);
std::string ResetPin(UserList& list, std::string_view name, std::string pin_hash);

// The list as the file holds it, and back. A text that is not such a list
// (a line that does not read, a name twice) gives nothing and the reason.
std::string UsersText(const UserList& list);
std::optional<UserList> ParseUsers(std::string_view text, std::string& error);

}  // namespace users
