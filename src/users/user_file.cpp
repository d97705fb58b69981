/*
 * Reads and writes the users file, handing its bytes to ParseUsers and UsersText. A missing file
 * loads as an empty list, while an unreadable, oversized or malformed one gives nothing, with
 * error set to the path and the reason. Saving writes the whole text at once and then restricts
 * the file to its owner.
 */
#include "users/user_file.h"

#include <span>

#include "platform/files.h"
#include "platform/owner_only.h"

namespace users {

namespace {

// A list of a few hundred users is some tens of kilobytes.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

std::optional<UserList> LoadUsers(const std::string& path, std::string& error) {
  if (!platform::FileExists(path)) return UserList{};
  // One byte past the limit is asked for, so that a file over the limit shows up as larger than
  // kMaxFileBytes in the check below.
  const auto bytes = platform::ReadFileBytes(path, kMaxFileBytes + 1);
  if (!bytes) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  if (bytes->size() > kMaxFileBytes) {
    error = path + ": larger than a users file can be";
    return std::nullopt;
  }
  std::string why;
  auto list = ParseUsers(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), why);
  if (!list) error = path + ": " + why;
  return list;
}

std::string SaveUsers(const std::string& path, const UserList& list) {
  const std::string text = UsersText(list);
  std::string error = platform::WriteFileAtomically(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // Access is only restricted after a successful write; the first error found is the one returned.
  if (error.empty()) error = platform::RestrictToOwner(path);
  return error;
}

}  // namespace users
