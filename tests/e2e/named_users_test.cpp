// Named users from the command line, as an unattended install creates the
// first administrator: the PIN read from standard input, kept only as its
// hash (in no file of the state directory), the addition in the audit trail
// under "console", and zelo-report listing and filtering it by user.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/processes.h"
#include "support/test_support.h"

namespace {

// A PIN long enough that no hash, salt or other text holds its digits by
// chance.
constexpr const char* kPin = "739164825031";

class NamedUsersE2E : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.file("root"); }
  std::string State() const { return Root() + "/vxwork"; }

  // zelo --add-user with the text on its standard input; the exit code.
  int AddUser(const std::string& name, const std::string& role, const std::string& input,
              const std::vector<std::string>& extra = {}) {
    std::string command = "printf '%s' '" + input + "' | ZELO_ROOT='" + Root() + "' '" + ZELO_BINARY +
                          "' --add-user '" + name + "' --role '" + role + "'";
    for (const std::string& argument : extra) command += " '" + argument + "'";
    command += " >'" + dir_.file("add-user.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    output_ = test_support::ReadFileText(dir_.file("add-user.out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  struct Report {
    int exit_code = -1;
    std::string output;
  };
  Report ZeloReport(std::vector<std::string> options) {
    options.insert(options.begin(), {ZELO_REPORT_BINARY, "--db", State() + "/production.db"});
    const std::string out = dir_.file("report.out");
    const pid_t pid = test_support::StartProgram(options, {{"ZELO_ROOT", Root()}}, out, out);
    Report report;
    report.exit_code = test_support::WaitForExit(pid, 30000);
    report.output = test_support::ReadFileText(out);
    return report;
  }

  test_support::TempDir dir_;
  std::string output_;
};

TEST_F(NamedUsersE2E, TheFirstAdministratorIsAddedFromStandardInputAndAudited) {
  ASSERT_EQ(AddUser("Anna", "administrator", std::string(kPin) + "\n"), 0) << output_;
  EXPECT_NE(output_.find("Anna added as administrator"), std::string::npos) << output_;
  const std::string users = test_support::ReadFileText(State() + "/users.txt");
  EXPECT_NE(users.find("Anna\tadministrator\tactive\t0\t0\t$argon2id$"), std::string::npos) << users;

  // The same name again, a role that is none, a PIN that is no PIN, no PIN
  // at all, a PIN as an argument: each refused, nothing added.
  EXPECT_EQ(AddUser("anna", "service", std::string(kPin) + "\n"), 1) << output_;
  EXPECT_EQ(AddUser("Bert", "boss", std::string(kPin) + "\n"), 2) << output_;
  EXPECT_EQ(AddUser("Bert", "service", "12\n"), 1) << output_;
  EXPECT_EQ(AddUser("Bert", "service", ""), 1) << output_;
  EXPECT_EQ(AddUser("Bert", "service", "", {kPin}), 2) << output_;
  EXPECT_EQ(test_support::ReadFileText(State() + "/users.txt"), users);

  // The PIN is in no file of the state directory: users file, record,
  // its write-ahead log, the anchor.
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(test_support::ReadFileText(entry.path().string()).find(kPin), std::string::npos) << entry.path();
  }
  EXPECT_GE(files, 3);

  const Report audit = ZeloReport({"--audit", "--language", "gb", "--user", "console"});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
  EXPECT_NE(audit.output.find("user added  Anna  [user: console]"), std::string::npos) << audit.output;
  EXPECT_NE(audit.output.find("role: \"\" -> \"administrator\""), std::string::npos) << audit.output;
  const Report csv = ZeloReport({"--audit", "--format", "csv"});
  EXPECT_EQ(csv.output.rfind("seq,time,access,action,subject,field,old_value,new_value,hash,user\n", 0), 0u)
      << csv.output;
  const Report nobody = ZeloReport({"--audit", "--user", "Bert"});
  EXPECT_EQ(nobody.exit_code, 0);
  EXPECT_EQ(nobody.output, "");
  const Report verify = ZeloReport({"--verify"});
  EXPECT_EQ(verify.exit_code, 0) << verify.output;
}

// A setting of named users that does not read stops the console with its
// name, rather than leaving users off on a machine meant to have them.
TEST(NamedUsersSettingsE2E, ASettingThatDoesNotReadStopsTheConsole) {
  test_support::TempDir dir;
  const test_support::ConsoleRun run =
      test_support::RunConsole({{"ZELO_ROOT", dir.file("root")}, {"ZELO_USERS", "maybe"}}, {"-n"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("ZELO_USERS=maybe is not on or off"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ERROR STOP"), std::string::npos) << run.output;
}

}  // namespace
