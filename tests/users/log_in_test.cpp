// Log-in tries: the right PIN, wrong ones counted down to a lockout, the
// lockout holding until its time and then ending (once, to be audited), and
// disabled or unknown users never let in.
#include "users/log_in.h"

#include <gtest/gtest.h>

#include <string>

namespace users {
namespace {

// The hash of "1234" is "#1234" here; the slow hash has its own test.
bool FakeMatches(const std::string& hash, std::string_view pin) { return hash == "#" + std::string(pin); }

class LogInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AddUser(list_, "Anna", Role::Operator, "#1234"), "");
    ASSERT_EQ(AddUser(list_, "Bert", Role::Service, "#9999"), "");
    settings_.lockout_tries = 3;
    settings_.lockout_ms = 60'000;
  }

  LogInOutcome Try(const char* name, const char* pin, int64_t now_ms) {
    return TryLogIn(list_, name, pin, now_ms, settings_, FakeMatches);
  }

  UserList list_;
  UserSettings settings_;
};

TEST_F(LogInTest, TheRightPinLogsInAndClearsEarlierWrongTries) {
  EXPECT_EQ(Try("Anna", "0000", 1000).result, LogInResult::WrongPin);
  const LogInOutcome in = Try("anna", "1234", 2000);
  EXPECT_EQ(in.result, LogInResult::LoggedIn);
  EXPECT_TRUE(in.list_changed);
  EXPECT_EQ(list_.Find("Anna")->failed_tries, 0);
  EXPECT_FALSE(Try("Anna", "1234", 3000).list_changed) << "nothing to write after a clean log-in";
}

TEST_F(LogInTest, WrongPinsCountDownToALockoutThatHoldsUntilItsTime) {
  EXPECT_EQ(Try("Anna", "1", 1000).tries_left, 2);
  EXPECT_EQ(Try("Anna", "2", 2000).tries_left, 1);
  const LogInOutcome locked = Try("Anna", "3", 3000);
  EXPECT_EQ(locked.result, LogInResult::LockedOutNow);
  EXPECT_EQ(locked.locked_until_ms, 63'000);
  // Even the right PIN is not looked at while the lockout holds.
  const LogInOutcome still = Try("Anna", "1234", 62'999);
  EXPECT_EQ(still.result, LogInResult::LockedOut);
  EXPECT_FALSE(still.list_changed);
  // Another user is not touched by Anna's lockout.
  EXPECT_EQ(Try("Bert", "9999", 4000).result, LogInResult::LoggedIn);
  // After it: the lockout's end is told once, and the right PIN works.
  const LogInOutcome after = Try("Anna", "1234", 63'000);
  EXPECT_EQ(after.result, LogInResult::LoggedIn);
  EXPECT_TRUE(after.lockout_ended);
  EXPECT_TRUE(after.list_changed);
  EXPECT_FALSE(Try("Anna", "1234", 64'000).lockout_ended);
}

TEST_F(LogInTest, AfterALockoutEndsTheTriesCountFromTheStart) {
  for (const char* pin : {"1", "2", "3"}) Try("Anna", pin, 1000);
  const LogInOutcome wrong = Try("Anna", "4", 61'000);
  EXPECT_EQ(wrong.result, LogInResult::WrongPin);
  EXPECT_TRUE(wrong.lockout_ended);
  EXPECT_EQ(wrong.tries_left, 2);
}

TEST_F(LogInTest, DisabledAndUnknownUsersAreNeverLetIn) {
  ASSERT_EQ(SetActive(list_, "Anna", false), "");
  EXPECT_EQ(Try("Anna", "1234", 1000).result, LogInResult::Disabled);
  EXPECT_EQ(Try("Nobody", "1234", 1000).result, LogInResult::Unknown);
  EXPECT_EQ(list_.Find("Anna")->failed_tries, 0) << "no tries counted against a disabled user";
}

}  // namespace
}  // namespace users
