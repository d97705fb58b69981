#include "plant/mqtt_outbox.h"

#include <gtest/gtest.h>

#include "platform/sqlite_database.h"
#include "record/production_store.h"
#include "support/test_support.h"

namespace plant {
namespace {

std::vector<int64_t> Sequences(const std::vector<OutboxRow>& rows) {
  std::vector<int64_t> sequences;
  for (const OutboxRow& row : rows) sequences.push_back(row.sequence);
  return sequences;
}

// Numbers given out stay given out: removing rows and opening the database
// again never brings one back, and each machine counts for itself.
TEST(MqttOutbox, SequenceNumbersRiseAcrossRemovalsAndReopening) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  std::string error;
  {
    auto outbox = MqttOutbox::Open(path, error);
    ASSERT_TRUE(outbox) << error;
    ASSERT_TRUE(outbox->Append(12, {{"pack", "{}"}, {"alarm", "{}"}, {"pack", "{}"}}, error)) << error;
    const auto rows = outbox->RowsAfter(0, 10, error);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(rows[1].kind, "alarm");
    ASSERT_TRUE(outbox->Remove({rows[0].id, rows[1].id, rows[2].id}, error)) << error;
    EXPECT_EQ(outbox->Count(error), 0);
  }
  auto outbox = MqttOutbox::Open(path, error);
  ASSERT_TRUE(outbox) << error;
  ASSERT_TRUE(outbox->Append(12, {{"pack", R"({"lane":"A"})"}}, error));
  ASSERT_TRUE(outbox->Append(7, {{"audit", "{}"}}, error));
  ASSERT_TRUE(outbox->Append(12, {{"pack", "{}"}, {"pack", "{}"}}, error));
  const auto rows = outbox->RowsAfter(0, 10, error);
  EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{4, 1, 5, 6}));
  EXPECT_EQ(rows[0].body, R"({"lane":"A"})");
  EXPECT_EQ(rows[1].machine, 7);
  EXPECT_EQ(Sequences(outbox->RowsAfter(rows[1].id, 1, error)), (std::vector<int64_t>{5}));
}

TEST(MqttOutbox, ADatabaseThatCannotBeOpenedSaysWhy) {
  std::string error;
  EXPECT_FALSE(MqttOutbox::Open("/nonexistent-directory/production.db", error));
  EXPECT_FALSE(error.empty());
}

// A file's bytes and its write-ahead file's, to see that nothing
// wrote to a file after it was put aside.
std::string FileAndWalBytes(const std::string& path) {
  return test_support::ReadFileText(path) + "|" + test_support::ReadFileText(path + "-wal");
}

int64_t LastSequence(const std::string& path, int machine) {
  std::string error;
  auto db = platform::SqlDatabase::Open(path, platform::SqlDatabase::Mode::ReadOnly, error);
  if (!db) return -1;
  platform::SqlStatement query = db->Prepare("SELECT last_seq FROM mqtt_sequence WHERE machine = ?1");
  query.Bind(1, int64_t{machine});
  return query.Step() == platform::SqlStatement::StepResult::Row ? query.Int(0) : 0;
}

// The production record puts a file of another shape aside and starts a new
// one. Whether the outbox had the old file open (it opens first) or opens
// the new one (the record opens first), its numbers go on rising in the new
// record, what the broker has not acknowledged is still there, and nothing
// is written into the file set aside.
TEST(MqttOutbox, NumbersGoOnRisingAcrossAFilePutAside) {
  for (const bool outbox_first : {true, false}) {
    SCOPED_TRACE(outbox_first ? "the outbox opened the old file" : "the outbox opened after the move");
    test_support::TempDir dir;
    const std::string path = dir.file("production.db");
    std::string error;
    {
      auto earlier = MqttOutbox::Open(path, error);
      ASSERT_TRUE(earlier) << error;
      for (int i = 0; i < 21; ++i) ASSERT_TRUE(earlier->Append(0, {{"audit", "{}"}}, error)) << error;
      const auto rows = earlier->RowsAfter(0, 100, error);
      ASSERT_TRUE(earlier->Remove({rows[0].id, rows[1].id}, error)) << error;
    }
    {
      // A table of another version of the console.
      auto other = platform::SqlDatabase::Open(path, platform::SqlDatabase::Mode::ReadWrite, error);
      ASSERT_TRUE(other && other->Execute("CREATE TABLE runs (id INTEGER PRIMARY KEY, product TEXT)"));
    }
    std::unique_ptr<MqttOutbox> outbox;
    if (outbox_first) outbox = MqttOutbox::Open(path, error);
    std::string notice;
    auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Write, error, &notice);
    ASSERT_TRUE(store) << error;
    ASSERT_NE(notice.find("kept as "), std::string::npos) << notice;
    const std::string aside = notice.substr(notice.find("kept as ") + 8, notice.find(", a new record") - notice.find("kept as ") - 8);
    const std::string aside_bytes = FileAndWalBytes(aside);
    if (!outbox_first) outbox = MqttOutbox::Open(path, error);
    ASSERT_TRUE(outbox) << error;

    ASSERT_TRUE(outbox->Append(0, {{"audit", "{}"}}, error)) << error;
    EXPECT_EQ(LastSequence(path, 0), 22);
    EXPECT_EQ(LastSequence(aside, 0), 21);
    EXPECT_TRUE(FileAndWalBytes(aside) == aside_bytes) << "the file set aside was written after the move";
    // The 19 not acknowledged in the old file and the new one wait in order.
    const auto waiting = outbox->RowsAfter(0, 100, error);
    ASSERT_EQ(waiting.size(), 20u);
    EXPECT_EQ(waiting.front().sequence, 3);
    EXPECT_EQ(waiting.back().sequence, 22);
    EXPECT_TRUE(outbox->Remove({waiting.front().id}, error)) << error;
    EXPECT_EQ(outbox->Count(error), 19);
  }
}

}  // namespace
}  // namespace plant
