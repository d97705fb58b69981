// The named users' settings from the environment: off unless switched on,
// defaults kept for values that do not read, and each such value named.
#include "users/user_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace users {
namespace {

// Feeds the map to SettingsFrom as the environment. A name missing from the map gives nullptr,
// like an unset variable, and each returned pointer stays valid while the map lives.
UserSettings From(const std::map<std::string, std::string>& variables, std::string& problems) {
  return SettingsFrom(
      [&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
      },
      problems);
}

TEST(UserSettingsTest, OffWithItsDefaultsUnlessSet) {
  std::string problems;
  const UserSettings settings = From({}, problems);
  EXPECT_FALSE(settings.enabled);
  // The defaults are 5 tries, 15 minutes of lockout and 10 minutes of idle time, all kept in
  // milliseconds.
  EXPECT_EQ(settings.lockout_tries, 5);
  EXPECT_EQ(settings.lockout_ms, 15 * 60'000);
  EXPECT_EQ(settings.idle_logout_ms, 10 * 60'000);
  EXPECT_EQ(problems, "");
}

TEST(UserSettingsTest, ValuesAreReadInTheirRangesAndOthersNamed) {
  std::string problems;
  // Both "ON" and "on" switch the feature on, so the switch ignores case. Seconds become
  // milliseconds (120 becomes 120'000), and an idle time of 0 is accepted.
  UserSettings settings = From({{"ZELO_USERS", "ON"},
                                {"ZELO_USERS_LOCKOUT_TRIES", "3"},
                                {"ZELO_USERS_LOCKOUT_SECONDS", "120"},
                                {"ZELO_USERS_IDLE_SECONDS", "0"},
                                {"ZELO_REMOTE_USER", "Anna"},
                                {"ZELO_USERS_REASON", "on"}},
                               problems);
  EXPECT_TRUE(settings.enabled);
  EXPECT_TRUE(settings.ask_reason);
  EXPECT_EQ(settings.remote_user, "Anna");
  EXPECT_EQ(settings.lockout_tries, 3);
  EXPECT_EQ(settings.lockout_ms, 120'000);
  EXPECT_EQ(settings.idle_logout_ms, 0);
  EXPECT_EQ(problems, "");

  // Each value that does not read keeps its default, and each is reported as NAME=value in
  // problems. Here that means the unreadable switch "maybe", 0 tries (out of range) and "5x",
  // which has trailing letters.
  settings = From({{"ZELO_USERS", "maybe"}, {"ZELO_USERS_LOCKOUT_TRIES", "0"}, {"ZELO_USERS_IDLE_SECONDS", "5x"}},
                  problems);
  EXPECT_FALSE(settings.enabled) << "a switch that does not read leaves users off";
  EXPECT_EQ(settings.lockout_tries, 5);
  EXPECT_EQ(settings.idle_logout_ms, 10 * 60'000);
  EXPECT_NE(problems.find("ZELO_USERS=maybe"), std::string::npos) << problems;
  EXPECT_NE(problems.find("ZELO_USERS_LOCKOUT_TRIES=0"), std::string::npos) << problems;
  EXPECT_NE(problems.find("ZELO_USERS_IDLE_SECONDS=5x"), std::string::npos) << problems;
}

}  // namespace
}  // namespace users
