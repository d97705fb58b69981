// The users file, c:\vxwork\users.txt: the list of user_list.h, replaced
// whole on every change (written beside it and renamed), so that a kill
// leaves the old list or the new one. It holds PIN hashes only, and is
// readable by the console's own account alone.
#pragma once

#include <optional>
#include <string>

#include "users/user_list.h"

namespace users {

inline constexpr const char* kUsersFile = "c:\\vxwork\\users.txt";

// The list in the file; an empty list when there is no file yet. Nothing,
// with the reason, when the file cannot be read or does not read as a list:
// the console then lets nobody log in rather than guess.
std::optional<UserList> LoadUsers(const std::string& path, std::string& error);

// Empty text, or why the list could not be written.
std::string SaveUsers(const std::string& path, const UserList& list);

}  // namespace users
