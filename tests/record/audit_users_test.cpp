// Who acted, in the audit trail: entries name their user, the chain covers
// the name (taken off, changed or put onto an entry of before, it breaks),
// and a record written before users were kept is added to, never put aside,
// and still verifies. The production run keeps who started it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"
#include "record/production_record.h"
#include "record/production_store.h"
#include "support/test_support.h"

namespace record {
namespace {

using platform::SqlDatabase;

// Holds six triggers, counting the two on audit_users. The renamed and taken-off cases need every
// one dropped before their edit goes through.
const char* const kDropTriggers =
    "DROP TRIGGER audit_no_update; DROP TRIGGER audit_no_delete; "
    "DROP TRIGGER audit_changes_no_update; DROP TRIGGER audit_changes_no_delete; "
    "DROP TRIGGER audit_users_no_update; DROP TRIGGER audit_users_no_delete;";

// Entries 1 and 2 as a console without users wrote them, 3 and 4 with users.
void AppendMixed(AuditTrail& trail) {
  // The first two entries leave the user at its default. Entries 3 and 4 name "Anna" in a ninth
  // field, and entry 3 has no changes at all.
  AuditEntry entries[] = {
      {0, 1000, "operator", "program saved", "PRG_04.USR", {{"targetWeight", "500", "505"}}, "", ""},
      {0, 2000, "operator", "counts reset", "", {{"Verpakt A", "120", "0"}}, "", ""},
      {0, 3000, "operator", "user logged in", "Anna", {}, "", "", "Anna"},
      {0, 4000, "access code", "calibration action", "weegbak 3", {{"IJken", "", "gereed"}}, "", "", "Anna"},
  };
  // The array is not const, so each entry is passed to Append as it stands.
  for (AuditEntry& entry : entries) ASSERT_TRUE(trail.Append(entry));
}

// Open(number) gives each call its own file, audit-<number>.db, holding the four mixed entries.
class AuditUsersTest : public ::testing::Test {
 protected:
  void Open(int number) {
    std::string error;
    // The old trail is released before the database it was built on is replaced.
    trail_.reset();
    db_ = SqlDatabase::Open(dir_.file("audit-" + std::to_string(number) + ".db"), SqlDatabase::Mode::ReadWrite, error);
    ASSERT_NE(db_, nullptr) << error;
    ASSERT_TRUE(CreateAuditTables(*db_));
    trail_ = std::make_unique<AuditTrail>(*db_);
    AppendMixed(*trail_);
  }

  test_support::TempDir dir_;
  std::unique_ptr<SqlDatabase> db_;
  std::unique_ptr<AuditTrail> trail_;
};

TEST_F(AuditUsersTest, EntriesWithAndWithoutAUserMakeOneIntactChain) {
  Open(0);
  const auto entries = trail_->Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].user, "");
  EXPECT_EQ(entries[2].user, "Anna");
  EXPECT_EQ(entries[3].user, "Anna");
  // The chain is checked against its own head, across entries with and without a user.
  const ChainCheck check = trail_->Verify(trail_->Head());
  EXPECT_TRUE(check.intact) << check.problem;
  // The user is part of what the hash covers.
  AuditEntry renamed = entries[3];
  renamed.user = "Bert";
  EXPECT_NE(platform::DigestHex(EntryHash(renamed)), entries[3].hash);
  AuditEntry without = entries[3];
  without.user.clear();
  EXPECT_NE(platform::DigestHex(EntryHash(without)), entries[3].hash);
}

TEST_F(AuditUsersTest, ANameChangedRemovedOrAddedBehindTheTriggersBreaksTheChain) {
  struct Case {
    const char* what;
    const char* sql;
    int64_t first_bad_seq;
  };
  // Each case expects the chain to break at the entry whose user it touched: 3 renamed, 4 taken
  // off, 2 given a user it never had.
  const Case cases[] = {
      {"a user renamed", "UPDATE audit_users SET user = 'Bert' WHERE seq = 3", 3},
      {"a user taken off", "DELETE FROM audit_users WHERE seq = 4", 4},
      {"a user put on an entry of before", "INSERT INTO audit_users (seq, user) VALUES (2, 'Anna')", 2},
  };
  // Numbers from 1 give each case a file of its own within this test's directory.
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(number++);
    // An insert is no update or delete, which the triggers refuse: the
    // chain alone must catch it.
    if (std::string(c.sql).rfind("INSERT", 0) != 0) {
      EXPECT_FALSE(db_->Execute(c.sql)) << "the triggers let it through";
      ASSERT_TRUE(db_->Execute(kDropTriggers));
    }
    // With the triggers gone, or for an insert they never refuse, the edit itself must succeed.
    ASSERT_TRUE(db_->Execute(c.sql)) << db_->LastError();
    // A fresh reader does the check, with no state from the writer.
    AuditTrail reader(*db_);
    const ChainCheck check = reader.Verify();
    EXPECT_FALSE(check.intact);
    EXPECT_EQ(check.first_bad_seq, c.first_bad_seq) << check.problem;
  }
}

// A record as a console before named users left it: the tables of users
// are not there.
void MakeRecordOfBefore(const std::string& path) {
  std::string error;
  {
    // The store writes one entry between Begin and Commit. It is closed at the end of this block,
    // before the raw connection below opens the same file.
    auto store = ProductionStore::Open(path, ProductionStore::Access::Write, error);
    ASSERT_NE(store, nullptr) << error;
    AuditTrail trail(store->Database());
    ASSERT_TRUE(store->Begin());
    AuditEntry entry{0, 1000, "operator", "counts reset", "", {{"Verpakt A", "120", "0"}}, "", ""};
    ASSERT_TRUE(trail.Append(entry));
    ASSERT_TRUE(store->Commit());
  }
  auto db = SqlDatabase::Open(path, SqlDatabase::Mode::ReadWrite, error);
  ASSERT_NE(db, nullptr) << error;
  // Dropping both users tables leaves the file as a console without named users would have written
  // it.
  ASSERT_TRUE(db->Execute("DROP TABLE audit_users; DROP TABLE run_users;")) << db->LastError();
}

TEST(AuditUsersRecordTest, ARecordOfBeforeIsAddedToAndStillVerifies) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  MakeRecordOfBefore(path);
  std::string error;
  {
    // Read as it is: no users, no complaint.
    auto reader = ProductionStore::Open(path, ProductionStore::Access::Read, error);
    ASSERT_NE(reader, nullptr) << error;
    // Read-only, the file without users tables still reads: one entry, an empty user, no
    // ReadError, an intact chain, and an empty starter for run 1.
    AuditTrail trail(reader->Database());
    const auto entries = trail.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].user, "");
    EXPECT_TRUE(trail.ReadError().empty()) << trail.ReadError();
    EXPECT_TRUE(trail.Verify().intact);
    EXPECT_EQ(reader->RunStartedBy(1), "");
  }
  std::string notice;
  // Opening to write with a notice pointer. An empty notice means the file lacking the users
  // tables was kept and added to, not put aside as another shape.
  auto store = ProductionStore::Open(path, ProductionStore::Access::Write, error, &notice);
  ASSERT_NE(store, nullptr) << error;
  EXPECT_EQ(notice, "") << "a record of before was put aside";
  AuditTrail trail(store->Database());
  ASSERT_TRUE(store->Begin());
  // This entry names "console" as its user. The chain of two then has to verify across the entry
  // without a user and this one.
  AuditEntry entry{0, 2000, "command line", "user added", "Anna", {{"role", "", "administrator"}}, "", "", "console"};
  ASSERT_TRUE(trail.Append(entry));
  ASSERT_TRUE(store->Commit());
  const ChainCheck check = trail.Verify();
  EXPECT_TRUE(check.intact) << check.problem;
  EXPECT_EQ(check.entries, 2);
  EXPECT_EQ(trail.Entries()[1].user, "console");
}

TEST(AuditUsersRecordTest, TheActingUserGoesIntoTheTrailAndTheRun) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  RecordSettings settings;
  settings.path = path;
  // Short commit and retry intervals keep WaitUntilWritten from waiting long.
  settings.commit_interval_ms = 20;
  settings.retry_interval_ms = 20;
  // Event times start ten seconds in the past.
  const int64_t t = platform::CalendarMs() - 10'000;
  {
    ProductionRecord record(settings);
    record.Start();
    // Once subscribed, the record takes each Announce. The acting user set just before an event is
    // the user its entry gets.
    machine_events::Subscribe(record);
    machine_events::SetActingUser("Anna");
    machine_events::Announce(machine_events::ProgramStarted{t, 4, "Kaas 500", 500, false, false,
                                                           machine_events::AccessLevel::Operator});
    machine_events::SetActingUser("console");
    machine_events::Announce(machine_events::ServiceAction{t + 10, machine_events::ServiceKind::CountsReset,
                                                          machine_events::AccessLevel::Operator, "", {}});
    // An action that names its user keeps it.
    machine_events::ServiceAction remote{t + 20, machine_events::ServiceKind::CountsSet,
                                         machine_events::AccessLevel::RemoteToken, "", {}};
    // A user set on the event itself is expected to win over the acting user "console" set above.
    remote.user = "remote:Olga";
    machine_events::Announce(remote);
    // With no acting user, the last entry is expected to have an empty user.
    machine_events::SetActingUser("");
    machine_events::Announce(machine_events::ServiceAction{t + 30, machine_events::ServiceKind::CountsReset,
                                                          machine_events::AccessLevel::Operator, "", {}});
    // Unsubscribed before waiting, so no further event reaches the record. The record goes at the
    // end of this block.
    machine_events::Unsubscribe(record);
    ASSERT_TRUE(record.WaitUntilWritten(5000));
  }
  std::string error;
  auto reader = ProductionStore::Open(path, ProductionStore::Access::Read, error);
  ASSERT_NE(reader, nullptr) << error;
  AuditTrail trail(reader->Database());
  // Four entries in the order announced: program started, then the three service actions.
  const auto entries = trail.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].action, "program started");
  EXPECT_EQ(entries[0].user, "Anna");
  EXPECT_EQ(entries[1].user, "console");
  EXPECT_EQ(entries[2].user, "remote:Olga");
  EXPECT_EQ(entries[3].user, "") << "users off: no user, as before";
  EXPECT_TRUE(trail.Verify().intact);
  // The program's run has not ended. Its starter is "Anna", the acting user when ProgramStarted
  // was announced.
  const auto run = reader->UnfinishedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(reader->RunStartedBy(run->id), "Anna");
}

}  // namespace
}  // namespace record
