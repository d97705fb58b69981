/*
 * Reads the named users' settings from the launcher's environment once and keeps them for the rest
 * of the run. SettingsFrom starts from UserSettings' defaults and replaces a field only when its
 * variable is set and reads. A value that does not read is added to a problems text instead.
 * Current() builds the stored settings on its first call, through getenv, and fills Problems()
 * while doing so. The public functions all go through Current(), so whichever is called first
 * triggers that one reading.
 */
#include "users/user_settings.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace users {

namespace {

// ASCII capitals are folded, so "ON", "Yes" and "TRUE" read as on. Set but empty text reads as
// off. Anything else, such as "maybe", gives nullopt and becomes a problem.
std::optional<bool> ReadSwitch(std::string_view text) {
  std::string folded;
  for (const char c : text) folded += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (folded == "on" || folded == "1" || folded == "yes" || folded == "true") return true;
  if (folded == "off" || folded == "0" || folded == "no" || folded == "false" || folded.empty()) return false;
  return std::nullopt;
}

// from_chars must use up the whole text, so "12s" fails because the end stops at 's', and so do a
// leading blank or '+'. Both bounds are inclusive.
std::optional<int64_t> ReadWhole(std::string_view text, int64_t lowest, int64_t highest) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
    return std::nullopt;
  return value;
}

std::string& Problems() {
  static std::string problems;
  return problems;
}

UserSettings& Current() {
  // A function-local static, so it is built on the first call only. The lambda adapts getenv to
  // VariableLookup.
  static UserSettings settings =
      SettingsFrom([](const char* name) { return std::getenv(name); }, Problems());
  return settings;
}

}  // namespace

UserSettings SettingsFrom(const VariableLookup& lookup, std::string& problems) {
  UserSettings settings;
  const auto problem = [&problems](const char* name, const char* value, const char* expected) {
    // Problems are joined with "; ", for example "ZELO_USERS=maybe is not on or off;
    // ZELO_USERS_LOCKOUT_TRIES=0 is not a whole number 1..99".
    problems += (problems.empty() ? "" : "; ") + std::string(name) + "=" + value + " is not " + expected;
  };
  if (const char* value = lookup("ZELO_USERS"); value != nullptr) {
    if (const auto on = ReadSwitch(value)) settings.enabled = *on;
    else problem("ZELO_USERS", value, "on or off");
  }
  struct Whole {
    const char* name;
    int64_t lowest;
    int64_t highest;
    // Multiplies the checked number into the unit of the field, e.g. ZELO_USERS_LOCKOUT_SECONDS=30
    // gives lockout_ms 30000. The range is checked before this, so 86400 * 1000 is the largest
    // product.
    int64_t factor;
    std::function<void(int64_t)> set;
  };
  const Whole wholes[] = {
      {"ZELO_USERS_LOCKOUT_TRIES", 1, 99, 1, [&](int64_t v) { settings.lockout_tries = static_cast<int>(v); }},
      {"ZELO_USERS_LOCKOUT_SECONDS", 1, 86400, 1000, [&](int64_t v) { settings.lockout_ms = v; }},
      {"ZELO_USERS_IDLE_SECONDS", 0, 86400, 1000, [&](int64_t v) { settings.idle_logout_ms = v; }},
  };
  // Taken as it stands, with no check; set but empty leaves remote_user empty, which means none.
  if (const char* value = lookup("ZELO_REMOTE_USER"); value != nullptr) settings.remote_user = value;
  if (const char* value = lookup("ZELO_USERS_REASON"); value != nullptr) {
    if (const auto on = ReadSwitch(value)) settings.ask_reason = *on;
    else problem("ZELO_USERS_REASON", value, "on or off");
  }
  for (const Whole& whole : wholes) {
    const char* value = lookup(whole.name);
    if (value == nullptr) continue;
    if (const auto number = ReadWhole(value, whole.lowest, whole.highest)) {
      whole.set(*number * whole.factor);
    } else {
      const std::string range = "a whole number " + std::to_string(whole.lowest) + ".." + std::to_string(whole.highest);
      problem(whole.name, value, range.c_str());
    }
  }
  return settings;
}

const UserSettings& CurrentUserSettings() { return Current(); }

const std::string& CurrentUserSettingsProblems() {
  // Called only for its side effect: it makes sure the environment has been read, so the problems
  // text is filled before it is returned.
  Current();
  return Problems();
}

// Replaces the settings only; the problems text from the first reading stays as it was.
void SetCurrentUserSettings(const UserSettings& settings) { Current() = settings; }

}  // namespace users
