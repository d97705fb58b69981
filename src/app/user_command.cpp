/*
 * Handles the `--add-user` command. ParseAddUser reads the arguments as option and value pairs.
 * AnswerUserCommand then checks the role and the name, takes the state directory's lock and loads
 * the users file. It reads and checks the PIN, hashes it and wipes the plain text, and adds the
 * user. It appends the audit entry to production.db and only then saves the users file. Arguments
 * without `--add-user` give nothing back, so the caller goes on with its own start.
 */
#include "app/user_command.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pin_hash.h"
#include "platform/secret_input.h"
#include "record/audit_append.h"
#include "users/user_file.h"
#include "users/user_list.h"

namespace app {

namespace {

constexpr const char* kUsage = "usage: zelo --add-user NAME --role operator|shift-lead|service|administrator\n"
                               "  (the PIN, 4 to 12 digits, is read from standard input)\n";

// Every refusal or failure after the arguments have read ends here with exit code 1. Arguments
// that do not read return 2 on their own.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "zelo: %s\n", why.c_str());
  return 1;
}

// The PIN, asked twice at a terminal; nothing (with the reason) when it
// cannot be had.
std::optional<std::string> ReadPin(const std::string& name, std::string& why) {
  auto pin = platform::ReadSecretLine("PIN for " + name + ": ");
  if (!pin) {
    why = "no PIN on standard input";
    return std::nullopt;
  }
  // The PIN is asked a second time only at a terminal, so piped input gives one line. The second
  // copy is always wiped. The first is wiped here only on a mismatch, because otherwise it is
  // returned.
  if (platform::InputIsTerminal()) {
    auto again = platform::ReadSecretLine("The same PIN again: ");
    const bool same = again && *again == *pin;
    if (again) platform::WipeSecret(*again);
    if (!same) {
      platform::WipeSecret(*pin);
      why = "the two PINs differ";
      return std::nullopt;
    }
  }
  return pin;
}

}  // namespace

std::optional<AddUserRequest> ParseAddUser(const std::vector<std::string>& arguments, std::string& error) {
  // With no `--add-user` anywhere, `error` stays empty, which AnswerUserCommand takes to mean that
  // these arguments are not this command.
  if (std::find(arguments.begin(), arguments.end(), "--add-user") == arguments.end()) return std::nullopt;
  AddUserRequest request;
  bool named = false;
  bool roled = false;
  // The arguments are read strictly in pairs: "--add-user ann --role service" is read at i = 0 and
  // i = 2. A repeated option, an unknown one or a last option without its value fails with an
  // error.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      error = option + " wants a value";
      return std::nullopt;
    }
    if (option == "--add-user" && !named) {
      request.name = arguments[i + 1];
      named = true;
    } else if (option == "--role" && !roled) {
      request.role = arguments[i + 1];
      roled = true;
    } else {
      error = "unexpected " + option;
      return std::nullopt;
    }
  }
  if (!roled) {
    error = "--add-user wants --role";
    return std::nullopt;
  }
  return request;
}

std::optional<int> AnswerUserCommand(const std::vector<std::string>& arguments) {
  std::string error;
  const auto request = ParseAddUser(arguments, error);
  // No request and no error means another command, so startup goes on. No request with an error
  // means the arguments named this command but do not read.
  if (!request && error.empty()) return std::nullopt;
  if (!request) {
    std::fprintf(stderr, "zelo: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  const auto role = users::ParseRole(request->role);
  if (!role) {
    std::fprintf(stderr, "zelo: no role \"%s\"\n%s", request->role.c_str(), kUsage);
    return 2;
  }
  if (std::string problem = users::NameProblem(request->name); !problem.empty()) return Refuse(problem);

  platform::RememberStartDirectory();
  if (std::string entered = platform::EnterWorkingDirectory(); !entered.empty()) return Refuse(entered);
  const std::string state = platform::DriveRoot() + "/vxwork";
  if (std::string locked = platform::LockStateDirectory(state); !locked.empty()) return Refuse(locked);

  const std::string users_path = state + "/users.txt";
  auto list = users::LoadUsers(users_path, error);
  if (!list) return Refuse(error);
  // The duplicate check comes before the PIN is read, so no PIN is typed for a name that would be
  // refused.
  if (list->Find(request->name) != nullptr) return Refuse("a user " + request->name + " is there already");

  std::string why;
  auto pin = ReadPin(request->name, why);
  if (!pin) return Refuse(why);
  if (std::string problem = users::PinProblem(*pin); !problem.empty()) {
    platform::WipeSecret(*pin);
    return Refuse(problem);
  }
  // The plain PIN is wiped right after hashing, whether or not the hash was made.
  auto hash = platform::HashSecret(*pin);
  platform::WipeSecret(*pin);
  if (!hash) return Refuse("the PIN could not be hashed (no memory for Argon2id?)");
  if (std::string refused = users::AddUser(*list, request->name, *role, *hash); !refused.empty())
    return Refuse(refused);

  // The trail holds the addition before the file does: a kill between the
  // two leaves an entry for a user who is not there, never a user the trail
  // does not know.
  record::AuditEntry entry;
  entry.time_ms = platform::CalendarMs();
  entry.access = "command line";
  entry.action = "user added";
  entry.subject = request->name;
  entry.changes = {{"role", "", std::string(users::RoleName(*role))}, {"active", "", "yes"}};
  entry.user = "console";
  if (std::string audited = record::AppendAuditEntry(state + "/production.db", entry); !audited.empty())
    return Refuse("the audit trail: " + audited);
  if (std::string saved = users::SaveUsers(users_path, *list); !saved.empty()) return Refuse(saved);
  // Reached only after both the audit entry and the users file have been written.
  std::printf("user %s added as %s\n", request->name.c_str(), std::string(users::RoleName(*role)).c_str());
  return 0;
}

}  // namespace app
