// The audit trail: entries come back field by field, the database refuses to
// change or remove them, and the chain catches a row edited, removed or
// slipped in behind the triggers' back.
#include "record/audit_trail.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/test_support.h"

namespace record {
namespace {

using platform::SqlDatabase;

// Each test starts from a four-entry chain. SetUp opens a new database file, creates the audit
// tables and appends entries timed 1000, 2000, 3000 and 4000.
class AuditTrailTest : public ::testing::Test {
 protected:
  // Tests also call SetUp again by hand to start over. Each call opens a file under a new name
  // (audit-1.db, audit-2.db, ...), so one case's tampering never reaches the next.
  void SetUp() override {
    std::string error;
    // A fresh file each time: the tampering cases start over for each case.
    trail_.reset();
    db_ = SqlDatabase::Open(dir_.file("audit-" + std::to_string(++files_) + ".db"), SqlDatabase::Mode::ReadWrite,
                            error);
    ASSERT_NE(db_, nullptr) << error;
    ASSERT_TRUE(CreateAuditTables(*db_));
    trail_ = std::make_unique<AuditTrail>(*db_);
    // Each entry goes in with seq 0 and its last two text fields empty. The first test expects
    // them back numbered 1 to 4, with each entry carrying the hash of the one before.
    const AuditEntry entries[] = {
        {0, 1000, "operator", "program saved", "PRG_04.USR", {{"targetWeight", "500", "505"}, {"beltSpeed", "3", "4"}}, "", ""},
        {0, 2000, "operator", "counts reset", "", {{"Verpakt A", "120", "0"}}, "", ""},
        {0, 3000, "service password", "configuration saved", "mach.cfg", {{"Banen", "10", "12"}}, "", ""},
        {0, 4000, "access code", "calibration action", "weegbak 3", {{"IJken", "", "gereed"}}, "", ""},
    };
    // The array is const, so each entry is copied and the copy is what goes to Append.
    for (AuditEntry entry : entries) ASSERT_TRUE(trail_->Append(entry)) << db_->LastError();
  }

  // Dropping the four triggers first is what lets an UPDATE or DELETE through; the next test shows
  // the triggers refuse both. After this, only the chain check is left to notice the edit.
  void Tamper(const std::string& sql) {
    ASSERT_TRUE(db_->Execute("DROP TRIGGER audit_no_update; DROP TRIGGER audit_no_delete; "
                             "DROP TRIGGER audit_changes_no_update; DROP TRIGGER audit_changes_no_delete;"));
    ASSERT_TRUE(db_->Execute(sql)) << db_->LastError();
  }

  test_support::TempDir dir_;
  // Counts SetUp calls; it names each new database file.
  int files_ = 0;
  std::unique_ptr<SqlDatabase> db_;
  std::unique_ptr<AuditTrail> trail_;
};

TEST_F(AuditTrailTest, EntriesComeBackInOrderWithEveryFieldAndAChain) {
  const auto entries = trail_->Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].seq, 1);
  // The first entry has no predecessor: its previous_hash is 64 '0' characters. Every later entry
  // repeats the hash of the one before it.
  EXPECT_EQ(entries[0].previous_hash, std::string(64, '0'));
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].seq, static_cast<int64_t>(i + 1));
    EXPECT_EQ(entries[i].previous_hash, entries[i - 1].hash);
  }
  ASSERT_EQ(entries[0].changes.size(), 2u);
  EXPECT_EQ(entries[0].changes[1].field, "beltSpeed");
  EXPECT_EQ(entries[0].changes[1].old_value, "3");
  EXPECT_EQ(entries[0].changes[1].new_value, "4");
  EXPECT_EQ(entries[2].access, "service password");
  // The range is by time. Entries at 2000 and 3000 fall inside 2000..3001, and those at 1000 and
  // 4000 fall outside, giving 2.
  EXPECT_EQ(trail_->Entries(2000, 3001).size(), 2u);
  const ChainCheck check = trail_->Verify();
  EXPECT_TRUE(check.intact) << check.problem;
  EXPECT_EQ(check.entries, 4);
}

TEST_F(AuditTrailTest, TheDatabaseRefusesToChangeOrRemoveAnEntry) {
  for (const char* sql : {"UPDATE audit SET access = 'operator' WHERE seq = 3", "DELETE FROM audit WHERE seq = 4",
                          "UPDATE audit_changes SET new_value = '500' WHERE seq = 1",
                          "DELETE FROM audit_changes WHERE seq = 2"}) {
    // Every statement must fail, and the error must say "append-only", whether it targets an entry
    // or one of its changes.
    EXPECT_FALSE(db_->Execute(sql)) << sql;
    EXPECT_NE(db_->LastError().find("append-only"), std::string::npos) << db_->LastError();
  }
  // The refused attempts leave the chain whole.
  EXPECT_TRUE(trail_->Verify().intact);
}

TEST_F(AuditTrailTest, TheChainCatchesWhatWasDoneBehindTheTriggers) {
  struct Case {
    const char* what;
    const char* sql;
    int64_t first_bad_seq;
  };
  // first_bad_seq is the first entry the check rejects. Removing entry 2 is caught at 3, whose
  // previous_hash no longer matches entry 1's hash. A row added by hand with the made-up hash
  // '0123' is caught at 5.
  const Case cases[] = {
      {"an access level edited", "UPDATE audit SET access = 'operator' WHERE seq = 3", 3},
      {"a new value edited", "UPDATE audit_changes SET new_value = '500' WHERE seq = 1 AND position = 0", 1},
      {"a change removed", "DELETE FROM audit_changes WHERE seq = 2", 2},
      {"an entry removed", "DELETE FROM audit WHERE seq = 2", 3},
      {"a time moved", "UPDATE audit SET time_ms = 2500 WHERE seq = 2", 2},
      {"an entry added by hand",
       "INSERT INTO audit VALUES (5, 5000, 'operator', 'program saved', '', (SELECT hash FROM audit WHERE seq = 4), "
       "'0123')",
       5},
  };
  for (const Case& c : cases) {
    // SetUp runs again, so every case tampers with a clean four-entry chain in its own file.
    SetUp();
    Tamper(c.sql);
    // A new AuditTrail on the tampered database does the check.
    const ChainCheck check = AuditTrail(*db_).Verify();
    EXPECT_FALSE(check.intact) << c.what;
    EXPECT_EQ(check.first_bad_seq, c.first_bad_seq) << c.what << ": " << check.problem;
  }
}

TEST_F(AuditTrailTest, TheAnchorShowsEntriesRemovedFromTheEnd) {
  const std::optional<AuditAnchor> anchor = trail_->Head();
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->entries, 4);
  // What the writer keeps beside the database reads back as the same head.
  EXPECT_EQ(ParseAuditAnchor(AuditAnchorText(*anchor))->head_hash, anchor->head_hash);
  // Cut to its first 40 characters, the anchor text must not parse.
  EXPECT_FALSE(ParseAuditAnchor(AuditAnchorText(*anchor).substr(0, 40)));

  const ChainCheck whole = AuditTrail(*db_).Verify(anchor);
  EXPECT_TRUE(whole.intact) << whole.problem;
  EXPECT_TRUE(whole.anchored);

  // Behind the triggers: the last two entries removed. The chain that is
  // left is whole; only the anchor shows what is missing.
  Tamper("DELETE FROM audit_changes WHERE seq >= 3; DELETE FROM audit WHERE seq >= 3");
  // Without the anchor the two entries left verify. With it, the check fails at 3, the first entry
  // the anchor counts that the database no longer has.
  EXPECT_TRUE(AuditTrail(*db_).Verify().intact);
  const ChainCheck cut = AuditTrail(*db_).Verify(anchor);
  EXPECT_FALSE(cut.intact);
  EXPECT_EQ(cut.first_bad_seq, 3) << cut.problem;

  // The end rewritten: entry 4 removed and another entry 4 appended in its
  // place makes a whole chain of the same length; the anchor names the
  // entry that was there.
  SetUp();
  const std::optional<AuditAnchor> at_four = trail_->Head();
  Tamper("DELETE FROM audit_changes WHERE seq = 4; DELETE FROM audit WHERE seq = 4");
  AuditEntry other{0, 4000, "operator", "counts reset", "", {{"Verpakt B", "7", "0"}}, "", ""};
  // The appended entry takes seq 4 and chains onto entry 3. Verify alone calls the chain intact,
  // but the old anchor's head hash is not the new entry's.
  ASSERT_TRUE(AuditTrail(*db_).Append(other));
  EXPECT_TRUE(AuditTrail(*db_).Verify().intact);
  const ChainCheck rewritten = AuditTrail(*db_).Verify(at_four);
  EXPECT_FALSE(rewritten.intact);
  EXPECT_EQ(rewritten.first_bad_seq, 4) << rewritten.problem;
}

TEST_F(AuditTrailTest, ATrailThatCannotBeReadIsNeverCalledIntact) {
  // With audit_changes dropped, the trail cannot be read whole. Verify must then say not intact
  // with "cannot be read", and ReadError must not be empty.
  Tamper("DROP TABLE audit_changes");
  AuditTrail trail(*db_);
  const ChainCheck check = trail.Verify();
  EXPECT_FALSE(check.intact);
  EXPECT_FALSE(trail.ReadError().empty());
  EXPECT_NE(check.problem.find("cannot be read"), std::string::npos) << check.problem;

  // Once audit is gone too, Entries is empty. ReadError carries "no such table", so the failed
  // read is told apart from an empty trail.
  ASSERT_TRUE(db_->Execute("DROP TABLE audit"));
  AuditTrail gone(*db_);
  EXPECT_TRUE(gone.Entries().empty());
  EXPECT_NE(gone.ReadError().find("no such table"), std::string::npos) << gone.ReadError();
}

}  // namespace
}  // namespace record
