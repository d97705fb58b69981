// `zelo --add-user NAME --role ROLE`: what reads as the command, and what
// is refused before anything is touched (a PIN never comes as an argument).
#include "app/user_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

TEST(UserCommandTest, TheCommandReadsInEitherOrderAndNothingElseIsTaken) {
  // Each case gives arguments and what ParseAddUser should make of them.
  struct Case {
    std::vector<std::string> arguments;
    // Whether the arguments are taken as the add-user command at all, read or refused.
    bool is_command;
    // Whether a request comes back; only true when is_command is.
    bool reads;
  };
  const Case cases[] = {
      {{"-s", "-u"}, false, false},
      {{}, false, false},
      {{"--add-user", "Anna", "--role", "administrator"}, true, true},
      {{"--role", "service", "--add-user", "Bert"}, true, true},
      {{"--add-user", "Anna"}, true, false},
      {{"--add-user"}, true, false},
      {{"--add-user", "Anna", "--role"}, true, false},
      {{"--add-user", "Anna", "--role", "service", "1234"}, true, false},
      {{"--add-user", "Anna", "--role", "service", "--pin", "1234"}, true, false},
      {{"--add-user", "Anna", "--add-user", "Bert", "--role", "service"}, true, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& argument : c.arguments) joined += argument + " ";
    // The joined arguments name the failing case in the test output.
    SCOPED_TRACE(joined);
    std::string error;
    const auto request = ParseAddUser(c.arguments, error);
    EXPECT_EQ(request.has_value(), c.reads);
    // A refused command still counts as the command: no request but a non-empty error, as for
    // {"--add-user", "Anna"}.
    EXPECT_EQ(request.has_value() || !error.empty(), c.is_command);
  }
  std::string error;
  // Role before name, and a name with a space and a dot, come back whole.
  const auto request = ParseAddUser({"--role", "shift-lead", "--add-user", "J. de Vries"}, error);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->name, "J. de Vries");
  EXPECT_EQ(request->role, "shift-lead");
}

}  // namespace
}  // namespace app
