// The role table: every action against every role, as a plant's manual
// would list it, and the role names as the file and the command line give
// them.
#include "users/roles.h"

#include <gtest/gtest.h>

#include <string>

namespace users {
namespace {

TEST(RolesTest, EachRoleMayTakeExactlyTheActionsOfItsRow) {
  struct Case {
    Action action;
    bool operator_may, lead_may, service_may, administrator_may;
  };
  // The table read the other way round from the code's, so that a slip in
  // either shows.
  const Case cases[] = {
      {Action::StartStopProgram, true, true, true, true},   {Action::HandAutomatic, true, true, true, true},
      {Action::Counts, false, true, true, true},            {Action::ProgramEdit, false, true, true, true},
      {Action::CalibrationTest, false, false, true, true},  {Action::BasicSettings, false, false, true, true},
      {Action::Configuration, false, false, true, true},    {Action::Language, false, true, true, true},
      {Action::Backup, false, false, true, true},           {Action::Nominal, false, true, true, true},
      {Action::UserManagement, false, false, false, true},
  };
  static_assert(std::size(cases) == kActionCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ActionName(c.action)));
    EXPECT_EQ(Allows(Role::Operator, c.action), c.operator_may);
    EXPECT_EQ(Allows(Role::ShiftLead, c.action), c.lead_may);
    EXPECT_EQ(Allows(Role::Service, c.action), c.service_may);
    EXPECT_EQ(Allows(Role::Administrator, c.action), c.administrator_may);
  }
}

TEST(RolesTest, NamesReadBackInAnyCaseAndWithEitherJoiner) {
  for (int i = 0; i < kRoleCount; ++i) {
    const auto role = static_cast<Role>(i);
    EXPECT_EQ(ParseRole(RoleName(role)), role);
  }
  EXPECT_EQ(ParseRole("Shift-Lead"), Role::ShiftLead);
  EXPECT_EQ(ParseRole("shift_lead"), Role::ShiftLead);
  EXPECT_EQ(ParseRole("ADMINISTRATOR"), Role::Administrator);
  EXPECT_FALSE(ParseRole("admin"));
  EXPECT_FALSE(ParseRole(""));
  EXPECT_FALSE(ParseRole("root"));
}

}  // namespace
}  // namespace users
