// Named users at the real console, by keys against the simulated unit: a
// role that may not take an action is refused with a message and nothing
// is written or sent; the log-in asked for by the action lets a user who may
// take it go on, and the trail names who did what. Wrong PINs lock a user
// out, the keys resting log the user out, and no PIN is left in any file,
// the record or the console's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <httplib.h>

#include "audit_entries.h"
#include "console_session.h"
#include "live_page.h"
#include "touch_keys.h"
#include "platform/pin_hash.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_listener.h"
#include "support/network.h"
#include "users/user_file.h"
#include "users/user_list.h"

namespace e2e {
namespace {

constexpr const char* kAnnaPin = "482916739051";  // administrator
constexpr const char* kOlgaPin = "305718264937";  // operator
constexpr const char* kPietPin = "135792468024";  // added on the console

void WriteUsers(const ConsoleSession& session) {
  users::UserList list;
  ASSERT_EQ(users::AddUser(list, "Anna", users::Role::Administrator, *platform::HashSecret(kAnnaPin)), "");
  ASSERT_EQ(users::AddUser(list, "Olga", users::Role::Operator, *platform::HashSecret(kOlgaPin)), "");
  ASSERT_EQ(users::SaveUsers(session.VxworkFile("users.txt"), list), "");
}

std::string LogIn(const std::string& name, const std::string& pin) {
  return "type " + name + "\nDown\ntype " + pin + "\nEnter\nwait 300\n";
}

std::string Changes(const record::AuditEntry& entry) {
  std::string text;
  for (const auto& change : entry.changes) text += change.field + ":" + change.old_value + ">" + change.new_value + ";";
  return text;
}

// "action subject by user" of every entry of the run, in order.
std::vector<std::string> Lines(const std::vector<record::AuditEntry>& entries) {
  std::vector<std::string> lines;
  for (const auto& entry : entries) lines.push_back(entry.action + " " + entry.subject + " by " + entry.user);
  return lines;
}

// No PIN in any file under the console's drive C (users file, record and
// its write-ahead log, anchor, save file) nor in what the console printed.
void ExpectNoPinAnywhere(ConsoleSession& session, const std::string& output) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session.RootFile(""))) {
    if (!entry.is_regular_file()) continue;
    const std::string text = test_support::ReadFileText(entry.path().string());
    for (const char* pin : {kAnnaPin, kOlgaPin, kPietPin})
      EXPECT_EQ(text.find(pin), std::string::npos) << entry.path();
  }
  for (const char* pin : {kAnnaPin, kOlgaPin, kPietPin}) EXPECT_EQ(output.find(pin), std::string::npos);
}

TEST(ConsoleUsersE2E, AnOperatorIsRefusedACountResetThatTheAdministratorMayDo) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  session.Start("await go\n"
                // Olga logs in by F9 and may not reset counts.
                "F9\n" + LogIn("Olga", kOlgaPin) + "wait 1500\ndump olga\n"
                "F5\ndump refused\nEnter\nwait 300\n"
                // Olga logs out; the reset asks for a log-in, and Anna may.
                "F9\nwait 300\n"
                "F5\ndump prompt\n" + LogIn("Anna", kAnnaPin) +
                "F1\nLeft\nEnter\nwait 1500\ndump anna\nquit\n",
                {}, {{"ZELO_USERS", "on"}});
  WaitUntilLive(session);
  session.Control("count A 37");
  session.Go("go");
  EXPECT_NE(session.WaitForDump("olga").Find(131).text.find("[Olga]"), std::string::npos);
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Geen bevoegdheid voor:")) << "no message for the refusal";
  const ScreenDump prompt = session.WaitForDump("prompt");
  EXPECT_TRUE(prompt.Shows("Aanmelden"));
  EXPECT_NE(session.WaitForDump("anna").Find(131).text.find("[Anna]"), std::string::npos);
  const test_support::ConsoleRun run = session.Finish();

  const auto entries = AuditEntries(session);
  const std::vector<std::string> expected = {
      "user logged in Olga by Olga", "user logged out Olga by Olga", "user logged in Anna by Anna",
      "counts reset  by Anna"};
  std::vector<std::string> lines = Lines(entries);
  std::erase_if(lines, [](const std::string& line) { return line.rfind("user", 0) != 0 && line.rfind("counts", 0) != 0; });
  EXPECT_EQ(lines, expected);
  for (const auto& entry : entries) {
    if (entry.action == "counts reset") {
      EXPECT_EQ(Changes(entry), "Verpakt A:37>0;");
    }
  }
  ExpectNoPinAnywhere(session, run.output);
}

TEST(ConsoleUsersE2E, WrongPinsLockAUserOutAndRestingKeysLogTheUserOut) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  std::string script = "await go\n";
  for (int i = 1; i <= 3; ++i)
    script += "F9\n" + LogIn("Olga", "999999999999") + "dump wrong" + std::to_string(i) + "\nEnter\nwait 300\n";
  script += "F9\n" + LogIn("Olga", kOlgaPin) + "dump locked\nEnter\nwait 300\n";
  script += "F9\n" + LogIn("Anna", kAnnaPin) + "wait 1500\ndump anna\nwait 4000\ndump rested\nquit\n";
  session.Start(script, {},
                {{"ZELO_USERS", "on"}, {"ZELO_USERS_LOCKOUT_TRIES", "3"}, {"ZELO_USERS_IDLE_SECONDS", "2"}});
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_TRUE(session.WaitForDump("wrong1").Shows("PIN onjuist, nog 2 pogingen"));
  EXPECT_TRUE(session.WaitForDump("wrong2").Shows("PIN onjuist, nog 1 pogingen"));
  const ScreenDump locked_now = session.WaitForDump("wrong3");
  const ScreenDump still_locked = session.WaitForDump("locked");
  bool told = false;
  for (const ScreenDump* dump : {&locked_now, &still_locked}) {
    told = false;
    for (const ShownObject& object : dump->objects) told = told || object.text.rfind("Geblokkeerd tot ", 0) == 0;
    EXPECT_TRUE(told);
  }
  EXPECT_NE(session.WaitForDump("anna").Find(131).text.find("[Anna]"), std::string::npos);
  EXPECT_NE(session.WaitForDump("rested").Find(131).text.find("[---]"), std::string::npos);
  const test_support::ConsoleRun run = session.Finish();

  std::vector<std::string> lines = Lines(AuditEntries(session));
  std::erase_if(lines, [](const std::string& line) { return line.rfind("user", 0) != 0; });
  const std::vector<std::string> expected = {"user locked out Olga by console", "user logged in Anna by Anna",
                                             "user logged out Anna by Anna"};
  EXPECT_EQ(lines, expected);
  for (const auto& entry : AuditEntries(session)) {
    if (entry.action == "user logged out") {
      EXPECT_EQ(Changes(entry), "reason:>idle time;");
    }
  }
  // The lockout outlives the console: it is in the users file.
  std::string error;
  const auto list = users::LoadUsers(session.VxworkFile("users.txt"), error);
  ASSERT_TRUE(list) << error;
  EXPECT_GT(list->Find("Olga")->locked_until_ms, 0);
  ExpectNoPinAnywhere(session, run.output);
}

TEST(ConsoleUsersE2E, AnAdministratorManagesUsersAndTheLastAdministratorStays) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  session.Start(std::string("await go\n") +
                    // An operator may not open the users.
                    "F9\n" + LogIn("Olga", kOlgaPin) + "F10\ndump operator\nEnter\nwait 300\nF9\nwait 300\n"
                    // Anna: herself the last administrator, Olga made shift lead,
                    // Piet added and disabled.
                    "F10\n" + LogIn("Anna", kAnnaPin) + "dump list\n"
                    "F7\ndump last\nEnter\nwait 300\n"
                    "Down\nF5\nwait 500\n"
                    "F4\ntype Piet\nDown\ntype " + kPietPin + "\nDown\ntype " + kPietPin + "\nEnter\nwait 1500\n"
                    "F7\nwait 500\ndump after\nEsc\nwait 300\nquit\n",
                {}, {{"ZELO_USERS", "on"}});
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_TRUE(session.WaitForDump("operator").Shows("Geen bevoegdheid voor:"));
  EXPECT_TRUE(session.WaitForDump("list").Shows("Gebruikers"));
  EXPECT_TRUE(session.WaitForDump("last").Shows("Laatste beheerder blijft actief"));
  session.WaitForDump("after");
  const test_support::ConsoleRun run = session.Finish();

  std::string error;
  const auto list = users::LoadUsers(session.VxworkFile("users.txt"), error);
  ASSERT_TRUE(list) << error;
  ASSERT_EQ(list->users.size(), 3u);
  EXPECT_TRUE(list->Find("Anna")->active);
  EXPECT_EQ(list->Find("Olga")->role, users::Role::ShiftLead);
  ASSERT_NE(list->Find("Piet"), nullptr);
  EXPECT_FALSE(list->Find("Piet")->active);
  EXPECT_TRUE(platform::SecretMatches(list->Find("Piet")->pin_hash, kPietPin));

  std::vector<std::string> changes;
  for (const auto& entry : AuditEntries(session))
    if (entry.action == "user added" || entry.action == "user changed")
      changes.push_back(entry.action + " " + entry.subject + " by " + entry.user + ": " + Changes(entry));
  const std::vector<std::string> expected = {
      "user changed Olga by Anna: role:operator>shift lead;",
      "user added Piet by Anna: role:>operator;active:>yes;",
      "user changed Piet by Anna: active:yes>no;",
  };
  EXPECT_EQ(changes, expected);
  ExpectNoPinAnywhere(session, run.output);
}

// With the plant's broker: Olga's refused reset and Anna's reset after
// their log-ins reach the broker as audit messages that name the user, and
// no PIN is in any message the broker got (nor in any file or the output).
TEST(ConsoleUsersE2E, TheBrokerHearsWhoAndNeverAPin) {
  test_support::TempDir broker_dir;
  test_support::MqttBroker broker(broker_dir.path());
  test_support::ListenerSettings reader;
  reader.port = broker.port();
  test_support::MqttListener listener(reader);
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  session.Start("await go\n"
                "F9\n" + LogIn("Olga", kOlgaPin) + "wait 1000\nF5\nwait 300\nEnter\nwait 300\nF9\nwait 300\n"
                "F5\n" + LogIn("Anna", kAnnaPin) + "F1\nLeft\nEnter\nwait 1500\ndump anna\nawait end\nquit\n",
                {}, {{"ZELO_USERS", "on"}, {"ZELO_MQTT", broker.Url()}});
  WaitUntilLive(session);
  session.Control("count A 37");
  session.Go("go");
  session.WaitForDump("anna");
  const auto audit_by = [](const std::vector<test_support::ReceivedMessage>& messages, const std::string& user) {
    return std::any_of(messages.begin(), messages.end(), [&](const test_support::ReceivedMessage& message) {
      return message.topic.find("/audit") != std::string::npos &&
             message.payload.find("\"user\":\"" + user + "\"") != std::string::npos;
    });
  };
  EXPECT_TRUE(listener.WaitFor([&](const auto& messages) { return audit_by(messages, "Anna"); }, 20000))
      << "no audit message names Anna";
  session.Go("end");
  const test_support::ConsoleRun run = session.Finish();
  const auto messages = listener.Messages();
  EXPECT_TRUE(audit_by(messages, "Olga"));
  for (const auto& message : messages)
    for (const char* pin : {kAnnaPin, kOlgaPin, kPietPin})
      EXPECT_EQ(message.payload.find(pin), std::string::npos) << message.topic;
  ExpectNoPinAnywhere(session, run.output);
}

// Every role against the protected actions the main screen reaches, and
// the test screen's, by keys: a role the table allows gets the action's screen (the service
// password after the role check, for the configuration pages); any other
// is told "Geen bevoegdheid voor:" and the action's screen never opens.
TEST(ConsoleUsersE2E, EachRoleReachesExactlyTheActionsItsRowAllows) {
  struct Action {
    const char* name;
    const char* keys;
    const char* leave;  // after the dump
    const char* shown;  // what the action opens
  };
  const Action actions[] = {
      {"hand-auto", "F2\n", "", nullptr},
      {"counts", "F4\n", "Esc\n", "Aantallen instellen"},
      {"reset", "F5\n", "Esc\n", "Aantal verpakt nulstellen"},
      {"config", "F3\nF5\n", "Esc\nwait 300\nEsc\n", "VXM - Wachtwoord"},
      {"users", "F10\n", "Esc\n", "Gebruikers"},
      // "Testen" by its tab, "F5 Aan" on its first bucket (in hand operation
      // since the first action).
      {"test", "F6\nTab\nF5\n", "Enter\nwait 300\nEsc\n", nullptr},
  };
  struct Role {
    const char* name;
    users::Role role;
    std::vector<bool> allowed;  // in the order of the actions
  };
  const Role roles[] = {
      {"Olga", users::Role::Operator, {true, false, false, false, false, false}},
      {"Lena", users::Role::ShiftLead, {true, true, true, false, false, false}},
      {"Sven", users::Role::Service, {true, true, true, true, false, true}},
      {"Anna", users::Role::Administrator, {true, true, true, true, true, true}},
  };
  const std::string pin = "246813579024";
  for (const Role& role : roles) {
    SCOPED_TRACE(role.name);
    ConsoleSession session;
    session.WriteMachineConfig({});
    users::UserList list;
    ASSERT_EQ(users::AddUser(list, "Anna", users::Role::Administrator, *platform::HashSecret(kAnnaPin)), "");
    if (role.role != users::Role::Administrator) {
      ASSERT_EQ(users::AddUser(list, role.name, role.role, *platform::HashSecret(pin)), "");
    }
    ASSERT_EQ(users::SaveUsers(session.VxworkFile("users.txt"), list), "");
    std::string script = "await go\nF9\n" + LogIn(role.name, role.role == users::Role::Administrator ? kAnnaPin : pin);
    for (const Action& action : actions)
      script += std::string(action.keys) + "wait 700\ndump " + action.name + "\n" + action.leave + "wait 500\n";
    session.Start(script + "quit\n", {}, {{"ZELO_USERS", "on"}});
    WaitUntilLive(session);
    session.Go("go");
    for (std::size_t i = 0; i < std::size(actions); ++i) {
      SCOPED_TRACE(actions[i].name);
      const ScreenDump dump = session.WaitForDump(actions[i].name);
      EXPECT_EQ(dump.Shows("Geen bevoegdheid voor:"), !role.allowed[i]);
      if (actions[i].shown != nullptr) {
        EXPECT_EQ(dump.Shows(actions[i].shown), role.allowed[i]);
      }
    }
    session.Finish();
  }
}

// On a panel without a keyboard: a finger on F4 asks for the log-in, the
// name and the PIN are typed on the letter keyboard that a finger on the
// name field opens above the prompt (its Enter moves on to the PIN, the
// keyboard stays where it is), and the counts open for the administrator.
TEST(ConsoleUsersE2E, AUserLogsInByFingerAlone) {
  const LetterKeys at_name{194, 24};
  const LetterKeys at_pin = at_name;
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  session.Start(TapSteps({{527, 364}}) + "\nwait 300\n" + TapSteps({{358, 208}}) + "\n" + at_name.Typing("ANNA") +
                    "\n" + at_name.Enter() + "\n" + at_pin.Typing(kAnnaPin) + "\ndump typed\n" + at_pin.Enter() +
                    "\nwait 1500\ndump counts\nEsc\nwait 300\nquit\n",
                {}, {{"ZELO_USERS", "on"}});
  const ScreenDump typed = session.WaitForDump("typed");
  EXPECT_EQ(typed.Find(731).text, "************") << "the PIN shows stars only";
  EXPECT_TRUE(session.WaitForDump("counts").Shows("Aantallen instellen"));
  session.Finish();
  std::vector<std::string> lines = Lines(AuditEntries(session));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "user logged in Anna by Anna"), lines.end());
}

// With reasons asked for, a count reset asks for one after the log-in and
// keeps it in its audit entry; a reason cancelled takes the action back.
TEST(ConsoleUsersE2E, AReasonAskedForGoesIntoTheAuditEntry) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  WriteUsers(session);
  session.Start("await go\nF5\n" + LogIn("Anna", kAnnaPin) +
                    "dump reason\ntype nieuwe ploeg\nEnter\nwait 500\nF1\nLeft\nEnter\nwait 1500\n"
                    "F4\nwait 300\nEsc\nwait 500\ndump cancelled\nquit\n",
                {}, {{"ZELO_USERS", "on"}, {"ZELO_USERS_REASON", "on"}});
  WaitUntilLive(session);
  session.Control("count A 37");
  session.Go("go");
  EXPECT_TRUE(session.WaitForDump("reason").Shows("Reden van wijziging"));
  EXPECT_FALSE(session.WaitForDump("cancelled").Shows("Aantallen instellen")) << "counts opened without a reason";
  session.Finish();
  std::vector<std::string> counts;
  for (const auto& entry : AuditEntries(session))
    if (entry.action.rfind("counts", 0) == 0) counts.push_back(entry.action + " by " + entry.user + ": " + Changes(entry));
  EXPECT_EQ(counts, std::vector<std::string>{"counts reset by Anna: Verpakt A:37>0;reason:>nieuwe ploeg;"});
}

// The browser view's keys act as the view's own user (ZELO_REMOTE_USER),
// never as the one logged in at the panel: an operator's view is refused a
// count reset with the panel's message, an administrator's view does it as
// "remote:Anna".
TEST(ConsoleUsersE2E, TheBrowserViewActsAsItsOwnUser) {
  constexpr const char* kToken = "e2e-view-token-0123456789";
  struct Case {
    const char* remote_user;
    const char* keys;
    bool reset;
  };
  for (const Case& c : {Case{"Olga", "F5", false}, Case{"Anna", "F5\nF1\nLeft\nEnter", true}}) {
    SCOPED_TRACE(c.remote_user);
    ConsoleSession session;
    session.WriteMachineConfig({});
    WriteUsers(session);
    const int port = test_support::FreeLoopbackPort();
    session.Start("await typed\nwait 1500\ndump shown\nEsc\nwait 1500\ndump after\nquit\n", {},
                  {{"ZELO_USERS", "on"},
                   {"ZELO_REMOTE", "127.0.0.1:" + std::to_string(port)},
                   {"ZELO_REMOTE_TOKEN", kToken},
                   {"ZELO_REMOTE_USER", c.remote_user}});
    WaitUntilLive(session);
    session.Control("count A 37");
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto sent = client.Post("/keys", {{"Authorization", std::string("Bearer ") + kToken}}, c.keys, "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status / 100, 2) << sent->body;
    session.Go("typed");
    const ScreenDump shown = session.WaitForDump("shown");
    EXPECT_EQ(shown.Shows("Geen bevoegdheid voor:"), !c.reset);
    // While the view's key session lasts, the status line names its user.
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_NE(after.Find(131).text.find(std::string("[remote:") + c.remote_user + "]"), std::string::npos)
        << after.Find(131).text;
    session.Finish();
    std::vector<std::string> resets;
    for (const auto& entry : AuditEntries(session))
      if (entry.action == "counts reset") resets.push_back(entry.user + " " + Changes(entry));
    EXPECT_EQ(resets, c.reset ? std::vector<std::string>{"remote:Anna Verpakt A:37>0;"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace e2e
