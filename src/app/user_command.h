// `zelo --add-user NAME --role ROLE`: a named user added from the command
// line, for an unattended install's first administrator. The PIN is read
// from standard input (asked twice, unechoed, at a terminal), never taken
// from an argument. The addition goes into the audit trail, as "console"'s,
// before the users file is replaced; the state directory's lock is held
// throughout, so no console runs on the files meanwhile.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct AddUserRequest {
  std::string name;
  std::string role;
};

// The request, when the arguments are this command; `error` says what is
// wrong with arguments that start it but do not read.
std::optional<AddUserRequest> ParseAddUser(const std::vector<std::string>& arguments, std::string& error);

// The exit code when the arguments are this command (0 done, 1 refused or
// failed, 2 arguments that do not read), nothing when they are not.
std::optional<int> AnswerUserCommand(const std::vector<std::string>& arguments);

}  // namespace app
