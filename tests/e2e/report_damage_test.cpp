// zelo-report against a production record that was damaged or cut short:
// a read that fails is never taken for the end of a table, and entries
// removed from the end of the audit trail show against its anchor. The
// record is written by the console's own writer, then damaged by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sqlite_database.h"
#include "record/production_record.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using namespace machine_events;

struct Report {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

Report RunReport(const test_support::TempDir& dir, std::vector<std::string> options) {
  std::vector<std::string> argv = {ZELO_REPORT_BINARY, "--db", dir.file("production.db")};
  argv.insert(argv.end(), options.begin(), options.end());
  const std::string out = dir.file("report.out");
  const pid_t pid = test_support::StartProgram(argv, {}, out, out);
  Report report;
  report.exit_code = test_support::WaitForExit(pid, 30000);
  report.output = test_support::ReadFileText(out);
  return report;
}

// Forty runs of a program with a pack each, and an audit entry for each
// start and a service action: more than one page for each table.
void WriteRecord(const std::string& path) {
  record::RecordSettings settings;
  settings.path = path;
  settings.commit_interval_ms = 20;
  record::ProductionRecord writer(settings);
  writer.Start();
  int64_t t = platform::CalendarMs() - 600'000;
  for (int16_t run = 0; run < 40; ++run) {
    writer.OnEvent(ProgramStarted{t += 1000, run, "Product met een lange naam " + std::to_string(run), 500, false,
                                  false, AccessLevel::Operator});
    writer.OnEvent(PackDelivered{t += 10, 'A', run, 501, 500, false});
    writer.OnEvent(ServiceAction{t += 10, ServiceKind::ConfigurationSaved, AccessLevel::ServicePassword, "mach.cfg",
                                 {{"Banen", "10", "12"}}});
  }
  ASSERT_TRUE(writer.WaitUntilWritten(10000));
}

// Overwrites the first page of a table's tree (its root) with garbage.
void DamageRootPage(const std::string& path, const std::string& table) {
  std::string error;
  int64_t page_size = 0;
  int64_t root = 0;
  {
    auto db = platform::SqlDatabase::Open(path, platform::SqlDatabase::Mode::ReadWrite, error);
    ASSERT_NE(db, nullptr) << error;
    ASSERT_TRUE(db->Execute("PRAGMA wal_checkpoint(TRUNCATE)"));
    auto size = db->Prepare("PRAGMA page_size");
    ASSERT_EQ(size.Step(), platform::SqlStatement::StepResult::Row);
    page_size = size.Int(0);
    auto query = db->Prepare("SELECT rootpage FROM sqlite_master WHERE name = ?1");
    query.Bind(1, table);
    ASSERT_EQ(query.Step(), platform::SqlStatement::StepResult::Row);
    root = query.Int(0);
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((root - 1) * page_size);
  const std::string garbage(static_cast<std::size_t>(page_size), '\x5A');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  ASSERT_TRUE(file.good());
}

void Execute(const std::string& path, const std::string& sql) {
  std::string error;
  auto db = platform::SqlDatabase::Open(path, platform::SqlDatabase::Mode::ReadWrite, error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->Execute(sql)) << db->LastError();
}

const char* kDropTriggers =
    "DROP TRIGGER audit_no_update; DROP TRIGGER audit_no_delete; "
    "DROP TRIGGER audit_changes_no_update; DROP TRIGGER audit_changes_no_delete;";

TEST(ReportOfADamagedRecord, EveryReadErrorEndsTheReportWithItsReason) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& path);
    std::vector<std::string> options;
    const char* reason;
  };
  const Case kCases[] = {
      {"an audit page damaged, --verify", [](const std::string& p) { DamageRootPage(p, "audit"); }, {"--verify"},
       "malformed"},
      {"an audit page damaged, --audit", [](const std::string& p) { DamageRootPage(p, "audit_changes"); },
       {"--audit"}, "malformed"},
      {"the audit table dropped", [](const std::string& p) { Execute(p, std::string(kDropTriggers) + "DROP TABLE audit"); },
       {"--verify"}, "no such table"},
      {"a runs page damaged", [](const std::string& p) { DamageRootPage(p, "runs"); }, {"--format", "csv"},
       "malformed"},
      {"the lanes' statistics dropped", [](const std::string& p) { Execute(p, "DROP TABLE run_lanes"); }, {},
       "no such table"},
  };
  for (const Case& c : kCases) {
    test_support::TempDir dir;
    const std::string path = dir.file("production.db");
    WriteRecord(path);
    ASSERT_EQ(RunReport(dir, c.options).exit_code, 0) << c.what << ": whole before the damage";
    c.damage(path);
    const Report report = RunReport(dir, c.options);
    EXPECT_NE(report.exit_code, 0) << c.what << "\n" << report.output;
    EXPECT_NE(report.exit_code, 3) << c.what << ": a read error is no broken chain\n" << report.output;
    EXPECT_NE(report.output.find(c.reason), std::string::npos) << c.what << "\n" << report.output;
    EXPECT_EQ(report.output.find("intact"), std::string::npos) << c.what << "\n" << report.output;
  }
}

TEST(ReportOfADamagedRecord, EntriesRemovedFromTheEndOfTheAuditTrailShowAgainstItsAnchor) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  WriteRecord(path);
  const Report whole = RunReport(dir, {"--verify"});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  EXPECT_NE(whole.output.find("intact: 80 entries, up to its anchor"), std::string::npos) << whole.output;

  Execute(path, std::string(kDropTriggers) + "DELETE FROM audit_changes WHERE seq > 75; DELETE FROM audit WHERE seq > 75");
  const Report cut = RunReport(dir, {"--verify"});
  EXPECT_EQ(cut.exit_code, 3) << cut.output;
  EXPECT_NE(cut.output.find("BROKEN at entry 76"), std::string::npos) << cut.output;

  // The anchor removed with the end: the cut trail is whole in itself, but
  // entries without their anchor are no intact trail.
  ASSERT_TRUE(platform::RemoveFile(path + record::kAuditAnchorSuffix));
  const Report unanchored = RunReport(dir, {"--verify"});
  EXPECT_EQ(unanchored.exit_code, 3) << unanchored.output;
  EXPECT_NE(unanchored.output.find("BROKEN: 75 entries and no anchor"), std::string::npos) << unanchored.output;
}

// A record the console has just made has its anchor from the start; one
// with no entries and no anchor is new, and intact.
TEST(ReportOfADamagedRecord, ANewRecordIsAnchoredFromItsStart) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  {
    record::RecordSettings settings;
    settings.path = path;
    settings.commit_interval_ms = 20;
    record::ProductionRecord writer(settings);
    writer.Start();
    writer.OnEvent(PackDelivered{platform::CalendarMs(), 'A', 0, 501, 500, false});
    ASSERT_TRUE(writer.WaitUntilWritten(10000));
  }
  EXPECT_TRUE(test_support::FileExists(path + record::kAuditAnchorSuffix));
  const Report anchored = RunReport(dir, {"--verify"});
  EXPECT_EQ(anchored.exit_code, 0) << anchored.output;
  EXPECT_NE(anchored.output.find("intact: 0 entries, up to its anchor"), std::string::npos) << anchored.output;
  ASSERT_TRUE(platform::RemoveFile(path + record::kAuditAnchorSuffix));
  const Report fresh = RunReport(dir, {"--verify"});
  EXPECT_EQ(fresh.exit_code, 0) << fresh.output;
}

// --output names where the report goes: a plain file or a new path is
// replaced whole; a link is written through and a device or pipe written
// as any program writes it, never replaced by a file.
TEST(ReportOutput, ALinkOrADeviceIsWrittenThroughNeverReplaced) {
  test_support::TempDir dir;
  WriteRecord(dir.file("production.db"));
  const std::string target = dir.file("target.txt");
  test_support::WriteFileBytes(target, {'o', 'l', 'd'});
  const std::string link = dir.file("link.txt");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const Report through_link = RunReport(dir, {"--output", link});
  EXPECT_EQ(through_link.exit_code, 0) << through_link.output;
  struct stat link_status {};
  ASSERT_EQ(lstat(link.c_str(), &link_status), 0);
  EXPECT_TRUE(S_ISLNK(link_status.st_mode)) << "the link was replaced by a file";
  const std::string written = test_support::ReadFileText(target);
  EXPECT_NE(written, "old");
  EXPECT_NE(written.find("all runs"), std::string::npos) << written;

  // A device that takes nothing (as /dev/full): the report says so and the
  // device stays. Only root makes device nodes.
  if (geteuid() == 0) {
    const std::string full = dir.file("full");
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    const Report to_full = RunReport(dir, {"--output", full});
    EXPECT_EQ(to_full.exit_code, 1) << to_full.output;
    EXPECT_NE(to_full.output.find("No space left on device"), std::string::npos) << to_full.output;
    struct stat full_status {};
    ASSERT_EQ(lstat(full.c_str(), &full_status), 0);
    EXPECT_TRUE(S_ISCHR(full_status.st_mode)) << "the device was replaced by a file";
  }
}

}  // namespace
}  // namespace e2e
