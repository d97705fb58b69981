// The audit trail of the real console: a program edit, a count reset and a
// configuration save, each with the access level used and its old and new
// values field by field, in a chain that holds.
#include <gtest/gtest.h>

#include <string>

#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"
#include "zelo_report_run.h"

namespace e2e {
namespace {

const record::AuditEntry* FindAction(const std::vector<record::AuditEntry>& entries, const std::string& action) {
  for (const auto& entry : entries)
    if (entry.action == action) return &entry;
  return nullptr;
}

std::string Changes(const record::AuditEntry& entry) {
  std::string text;
  for (const auto& change : entry.changes) text += change.field + ":" + change.old_value + ">" + change.new_value + ";";
  return text;
}

TEST(AuditTrailE2E, AProgramEditACountResetAndAConfigurationSaveAreKeptWithOldAndNewValues) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.WriteProgram(2, 12345, "Bonen");
  session.Start(
      "await go\n"
      // Lane A's packed count back to zero (F1 asks first, on "Nee").
      "F5\nF1\nLeft\nEnter\nwait 700\n"
      // Program 3 ("Bonen"): X typed over the first letter of its name, stored
      // with F4.
      "F6\nDown\nDown\nEnter\ntype X\nF4\nwait 300\nEsc\nwait 300\n"
      // Behind the service password: Banen 10 to 12, saved with F2.
      "F3\nF5\ntype trelok\nEnter\nDown\nDown\nDel\nDel\ntype 12\nEnter\nF2\nwait 500\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00", 15000));
  session.Control("count A 37");
  session.Go("go");
  session.Finish();

  std::string error;
  auto db = platform::SqlDatabase::Open(session.VxworkFile("production.db"), platform::SqlDatabase::Mode::ReadOnly,
                                        error);
  ASSERT_NE(db, nullptr) << error;
  record::AuditTrail trail(*db);
  const auto entries = trail.Entries();

  const auto* reset = FindAction(entries, "counts reset");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->access, "operator");
  EXPECT_EQ(Changes(*reset), "Verpakt A:37>0;");

  const auto* saved = FindAction(entries, "program saved");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->subject, "PRG_02.USR");
  EXPECT_EQ(Changes(*saved), "buttonText:Bonen>Xonen;");

  const auto* config = FindAction(entries, "configuration saved");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->access, "service password");
  EXPECT_EQ(config->subject, "mach.cfg");
  EXPECT_EQ(Changes(*config), "Banen:10>12;");

  EXPECT_LT(reset->seq, saved->seq);
  EXPECT_LT(saved->seq, config->seq);
  const record::ChainCheck check = trail.Verify();
  EXPECT_TRUE(check.intact) << check.problem;
  EXPECT_EQ(check.entries, static_cast<int64_t>(entries.size()));
  db.reset();

  // zelo-report lists the trail and finds its chain whole, in the console's
  // language (Dutch here, as no other was chosen) or the one asked for.
  const ReportRun listed = RunZeloReport(session, {"--audit"});
  ASSERT_EQ(listed.exit_code, 0) << listed.errors;
  EXPECT_NE(listed.output.find("servicewachtwoord  configuratie opgeslagen  mach.cfg\n    Banen: \"10\" -> \"12\""),
            std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("    buttonText: \"Bonen\" -> \"Xonen\""), std::string::npos);
  EXPECT_EQ(listed.output.find("operator"), std::string::npos) << listed.output;
  const ReportRun english = RunZeloReport(session, {"--audit", "--language", "gb"});
  EXPECT_NE(english.output.find("service password  configuration saved  mach.cfg\n    Banen: \"10\" -> \"12\""),
            std::string::npos)
      << english.output;
  const ReportRun csv = RunZeloReport(session, {"--audit", "--format", "csv", "--language", "gb"});
  EXPECT_NE(csv.output.find(",counts reset,,Verpakt A,37,0,"), std::string::npos) << csv.output;
  const ReportRun intact = RunZeloReport(session, {"--verify"});
  EXPECT_EQ(intact.exit_code, 0);
  // The console keeps the trail's head beside the database, and the check
  // compares the trail with it.
  EXPECT_EQ(intact.output, "audit trail intact: " + std::to_string(entries.size()) + " entries, up to its anchor\n");

  // The new value of the count reset edited behind the trigger's back.
  auto editor = platform::SqlDatabase::Open(session.VxworkFile("production.db"),
                                            platform::SqlDatabase::Mode::ReadWrite, error);
  ASSERT_NE(editor, nullptr) << error;
  EXPECT_FALSE(editor->Execute("UPDATE audit_changes SET new_value = '5' WHERE seq = " + std::to_string(reset->seq)));
  ASSERT_TRUE(editor->Execute("DROP TRIGGER audit_changes_no_update"));
  ASSERT_TRUE(editor->Execute("UPDATE audit_changes SET new_value = '5' WHERE seq = " + std::to_string(reset->seq)));
  editor.reset();
  const ReportRun broken = RunZeloReport(session, {"--verify"});
  EXPECT_EQ(broken.exit_code, 3);
  EXPECT_EQ(broken.output.rfind("audit trail BROKEN at entry " + std::to_string(reset->seq) + ":", 0), 0u)
      << broken.output;
}

}  // namespace
}  // namespace e2e
