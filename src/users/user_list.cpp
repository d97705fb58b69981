/*
 * Keeps the user records and turns them into and out of a tab-separated text that begins with a
 * title line. Names match without regard to ASCII letter case, so Find, the duplicate checks and
 * parsing all treat "Shift1" and "SHIFT1" as one user. Each editing function returns an empty
 * string on success or a Dutch message for the screen. ChangeRole and SetActive refuse to demote
 * or disable the last active administrator.
 */
#include "users/user_list.h"

#include <charconv>

namespace users {

namespace {

// The exact first line every users file must carry; ParseUsers rejects a file that starts with
// anything else.
constexpr std::string_view kTitle = "zelo users 1";
constexpr std::size_t kMaxNameLength = 16;

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
         c == '-' || c == '_';
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Always gives at least one part: an empty text gives one empty part, two separators in a row give
// an empty part between them, and a trailing separator leaves an empty last part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects a field with anything after the digits, such as "12x", and negative values; a number
  // too big for the type makes from_chars report an error and is rejected too.
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

User* UserList::Find(std::string_view name) {
  for (User& user : users)
    if (SameName(user.name, name)) return &user;
  return nullptr;
}

const User* UserList::Find(std::string_view name) const {
  for (const User& user : users)
    if (SameName(user.name, name)) return &user;
  return nullptr;
}

// Counts active users only; ChangeRole and SetActive use it to refuse taking the role or the
// access from the last such administrator.
int UserList::ActiveAdministrators() const {
  int count = 0;
  for (const User& user : users)
    if (user.active && user.role == Role::Administrator) ++count;
  return count;
}

std::string NameProblem(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return "Naam: 1 tot 16 tekens";
  for (const char c : name)
    if (!NameCharacter(c)) return "Naam: alleen letters, cijfers, spatie . - _";
  // A name still has to pass these tests once every character is allowed, so " ops" is refused
  // here even though a blank is a name character.
  if (name.front() == ' ' || name.back() == ' ') return "Naam: geen spatie vooraan of achteraan";
  if (SameName(name, "console") || (name.size() >= 7 && SameName(name.substr(0, 7), "remote:")))
    return "Naam is gereserveerd";
  return {};
}

std::string PinProblem(std::string_view pin) {
  // Length is checked first, so "12" gets the length message even though it is all digits.
  if (pin.size() < 4 || pin.size() > 12) return "PIN: 4 tot 12 cijfers";
  for (const char c : pin)
    if (c < '0' || c > '9') return "PIN: alleen cijfers";
  return {};
}

std::string AddUser(UserList& list, std::string_view name, Role role, std::string pin_hash) {
  if (std::string problem = NameProblem(name); !problem.empty()) return problem;
  if (list.Find(name) != nullptr) return "Gebruiker bestaat al";
  if (pin_hash.empty()) return "Geen PIN";
  // The PIN arrives already hashed by the caller; the name is stored as typed, and later lookups
  // ignore its letter case.
  list.users.push_back(User{std::string(name), role, true, 0, 0, std::move(pin_hash)});
  return {};
}

std::string ChangeRole(UserList& list, std::string_view name, Role role) {
  User* user = list.Find(name);
  if (user == nullptr) return "Onbekende gebruiker";
  // Only demoting an active administrator is checked: with two active administrators, one may
  // become service, but then the other may not.
  if (user->active && user->role == Role::Administrator && role != Role::Administrator &&
      list.ActiveAdministrators() <= 1)
    return "Laatste beheerder blijft beheerder";
  user->role = role;
  return {};
}

std::string SetActive(UserList& list, std::string_view name, bool active) {
  User* user = list.Find(name);
  if (user == nullptr) return "Onbekende gebruiker";
  if (!active && user->active && user->role == Role::Administrator && list.ActiveAdministrators() <= 1)
    return "Laatste beheerder blijft actief";
  user->active = active;
  // Enabling a user also lifts any lockout and clears the count, so that user can log in at once;
  // disabling leaves both as they were.
  if (active) {
    user->failed_tries = 0;
    user->locked_until_ms = 0;
  }
  return {};
}

std::string ResetPin(UserList& list, std::string_view name, std::string pin_hash) {
  User* user = list.Find(name);
  if (user == nullptr) return "Onbekende gebruiker";
  if (pin_hash.empty()) return "Geen PIN";
  // A new PIN also lifts a lockout that is still running, as well as clearing the count of wrong
  // tries.
  user->pin_hash = std::move(pin_hash);
  user->failed_tries = 0;
  user->locked_until_ms = 0;
  return {};
}

std::string UsersText(const UserList& list) {
  std::string text(kTitle);
  text += '\n';
  for (const User& user : list.users) {
    // Six tab-separated fields on each line: name, role word, active or disabled, failed tries,
    // lockout end in milliseconds, and hash. A name cannot hold a tab, so ParseUsers finds the
    // same six fields again.
    text += user.name + '\t' + std::string(RoleName(user.role)) + '\t' + (user.active ? "active" : "disabled") +
            '\t' + std::to_string(user.failed_tries) + '\t' + std::to_string(user.locked_until_ms) + '\t' +
            user.pin_hash + '\n';
  }
  return text;
}

std::optional<UserList> ParseUsers(std::string_view text, std::string& error) {
  std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.empty() || lines.front() != kTitle) {
    error = "not a users file (its first line is not \"" + std::string(kTitle) + "\")";
    return std::nullopt;
  }
  // The file ends with a line break: the last part is empty.
  if (lines.back().empty()) lines.pop_back();
  UserList list;
  for (std::size_t number = 1; number < lines.size(); ++number) {
    const auto fields = Split(lines[number], '\t');
    const std::string where = "line " + std::to_string(number + 1) + ": ";
    if (fields.size() != 6) {
      error = where + "not six fields";
      return std::nullopt;
    }
    User user;
    user.name = std::string(fields[0]);
    const auto role = ParseRole(fields[1]);
    // A line is refused if its name breaks NameProblem's rules or repeats an earlier name in any
    // letter case, if the role or status word is unknown, if a number is bad, or if the hash is
    // empty. The first bad line stops the whole parse, so no partial list is returned.
    if (!NameProblem(user.name).empty() || list.Find(user.name) != nullptr || !role ||
        (fields[2] != "active" && fields[2] != "disabled") || !ReadNumber(fields[3], user.failed_tries) ||
        !ReadNumber(fields[4], user.locked_until_ms) || fields[5].empty()) {
      error = where + "does not read as a user";
      return std::nullopt;
    }
    user.role = *role;
    user.active = fields[2] == "active";
    user.pin_hash = std::string(fields[5]);
    list.users.push_back(std::move(user));
  }
  return list;
}

}  // namespace users
