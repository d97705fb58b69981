// The users list: names and PINs checked, users never removed, the last
// active administrator kept, and the file's text read back exactly or
// refused whole.
#include "users/user_list.h"

#include <gtest/gtest.h>

#include <string>

namespace users {
namespace {

// Builds a list only through AddUser, giving each user the hash "hash-of-" plus the name, so no
// entry ever has an empty hash; a refused add counts as a test failure, but the list is still
// returned.
UserList ListOf(std::initializer_list<std::pair<const char*, Role>> users) {
  UserList list;
  for (const auto& [name, role] : users) EXPECT_EQ(AddUser(list, name, role, std::string("hash-of-") + name), "");
  return list;
}

TEST(UserListTest, NamesAndPinsAreCheckedBeforeAnythingIsKept) {
  struct Case {
    const char* name;
    bool good;
  };
  // Accepted names may hold a dot, inner spaces, an underscore and a hyphen. Refused are: the
  // empty name, a leading or trailing space, a tab, a non-ASCII letter, a 17-character name,
  // "console" in any case, and a colon.
  const Case names[] = {{"Anna", true},          {"J. de Vries", true}, {"op_2-b", true},
                        {"", false},             {" Anna", false},      {"Anna ", false},
                        {"a\tb", false},         {"Jürgen", false},     {"seventeen letters", false},
                        {"console", false},      {"Console", false},    {"remote:x", false}};
  for (const Case& c : names) EXPECT_EQ(NameProblem(c.name).empty(), c.good) << c.name;
  // Digits only: 4 and 12 digits pass, while 3 and 13 digits fail, as does any letter.
  EXPECT_EQ(PinProblem("1234"), "");
  EXPECT_EQ(PinProblem("123456789012"), "");
  EXPECT_NE(PinProblem("123"), "");
  EXPECT_NE(PinProblem("1234567890123"), "");
  EXPECT_NE(PinProblem("12a4"), "");
}

TEST(UserListTest, ANameIsTakenOnceInAnyLetterCase) {
  UserList list = ListOf({{"Anna", Role::Operator}});
  // The name check ignores case, so "anna" clashes with "Anna". A user with an empty hash is also
  // refused, so only the first user is kept.
  EXPECT_NE(AddUser(list, "anna", Role::Service, "h"), "");
  EXPECT_NE(AddUser(list, "Bert", Role::Service, ""), "") << "a user without a PIN hash";
  EXPECT_EQ(list.users.size(), 1u);
  ASSERT_NE(list.Find("ANNA"), nullptr);
}

TEST(UserListTest, TheLastActiveAdministratorCannotBeDisabledNorDemoted) {
  UserList list = ListOf({{"Admin", Role::Administrator}, {"Olga", Role::Operator}});
  EXPECT_NE(SetActive(list, "Admin", false), "");
  EXPECT_NE(ChangeRole(list, "Admin", Role::Service), "");
  EXPECT_TRUE(list.Find("Admin")->active);
  EXPECT_EQ(list.Find("Admin")->role, Role::Administrator);

  // With a second administrator either may go, but not both.
  ASSERT_EQ(ChangeRole(list, "Olga", Role::Administrator), "");
  // With two active administrators, disabling Admin leaves Olga as the only active one. From then
  // on she can be neither disabled nor demoted, and the disabled Admin is not counted.
  EXPECT_EQ(SetActive(list, "Admin", false), "");
  EXPECT_NE(SetActive(list, "Olga", false), "");
  EXPECT_NE(ChangeRole(list, "Olga", Role::Operator), "");
  EXPECT_EQ(list.ActiveAdministrators(), 1);
  // A disabled administrator back: then Olga may step down.
  EXPECT_EQ(SetActive(list, "Admin", true), "");
  EXPECT_EQ(ChangeRole(list, "Olga", Role::Operator), "");
  // Disabled, never removed.
  EXPECT_EQ(SetActive(list, "Olga", false), "");
  EXPECT_EQ(list.users.size(), 2u);
  EXPECT_FALSE(list.Find("Olga")->active);
}

TEST(UserListTest, APinResetOrARenewedUserStartsWithoutALockout) {
  UserList list = ListOf({{"Anna", Role::Operator}});
  // The lockout state is set by hand here so the test shows that ResetPin clears it together with
  // the new hash.
  list.Find("Anna")->failed_tries = 4;
  list.Find("Anna")->locked_until_ms = 99;
  EXPECT_EQ(ResetPin(list, "Anna", "new-hash"), "");
  EXPECT_EQ(list.Find("Anna")->pin_hash, "new-hash");
  EXPECT_EQ(list.Find("Anna")->failed_tries, 0);
  EXPECT_EQ(list.Find("Anna")->locked_until_ms, 0);
  EXPECT_NE(ResetPin(list, "Nobody", "h"), "");
}

TEST(UserListTest, TheFileTextReadsBackExactly) {
  UserList list = ListOf({{"Anna", Role::ShiftLead}, {"J. de Vries", Role::Administrator}});
  list.users[0].active = false;
  list.users[0].failed_tries = 3;
  // This value is well past 32 bits, so it checks that the locked-until time survives the text
  // round trip whole.
  list.users[0].locked_until_ms = 1765000000000;
  list.users[1].pin_hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
  const std::string text = UsersText(list);
  std::string error;
  const auto back = ParseUsers(text, error);
  ASSERT_TRUE(back) << error;
  // Comparing the text with the text again means every field written must also be read back.
  EXPECT_EQ(UsersText(*back), text);
  EXPECT_EQ(back->users[1].role, Role::Administrator);
  EXPECT_FALSE(back->users[0].active);
  EXPECT_EQ(back->users[0].locked_until_ms, 1765000000000);
  // The header line alone is enough for a valid empty list.
  EXPECT_TRUE(ParseUsers("zelo users 1\n", error)) << "an empty list";
}

TEST(UserListTest, AFileThatDoesNotReadIsRefusedWhole) {
  const char* bad[] = {
      "",
      "users\n",
      "zelo users 1\nAnna\toperator\tactive\t0\t0\n",                  // five fields
      "zelo users 1\nAnna\tboss\tactive\t0\t0\th\n",                   // no such role
      "zelo users 1\nAnna\toperator\tmaybe\t0\t0\th\n",                // neither state
      "zelo users 1\nAnna\toperator\tactive\t-1\t0\th\n",              // negative tries
      "zelo users 1\nAnna\toperator\tactive\t0\t0\t\n",                // no hash
      "zelo users 1\nAnna\toperator\tactive\t0\t0\th\nanna\tservice\tactive\t0\t0\th\n",  // twice
      "zelo users 1\nconsole\toperator\tactive\t0\t0\th\n",             // a reserved name
  };
  // Each text must fail as a whole and give a non-empty reason. No partial list is returned, even
  // when the fault is on a later line, as in the duplicate case.
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseUsers(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace users
