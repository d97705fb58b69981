// The production record against a real database file: what the events
// leave in the tables, and how it rides out a database it cannot open or
// write, without losing or counting twice what it held in memory.
#include "record/production_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/production_database.h"
#include "platform/clock.h"
#include "platform/sqlite_database.h"
#include "support/test_support.h"

namespace record {
namespace {

using namespace machine_events;

class RecordTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.file("production.db"); }

  RecordSettings Settings(const std::string& path) {
    RecordSettings settings;
    settings.path = path;
    settings.commit_interval_ms = 20;
    settings.retry_interval_ms = 20;
    settings.tell_operator = [this](const std::string&) { ++told_; };
    return settings;
  }

  std::unique_ptr<ProductionStore> Reader(const std::string& path) {
    std::string error;
    auto store = ProductionStore::Open(path, ProductionStore::Access::Read, error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // A program started; the packs after it are made to its set weight.
  void Started(ProductionRecord& record, const ProgramStarted& started) {
    set_weight_ = started.set_weight;
    record.OnEvent(started);
  }

  void Packs(ProductionRecord& record, char lane, int program, std::initializer_list<uint16_t> weights,
             int64_t& time_ms) {
    for (const uint16_t weight : weights)
      record.OnEvent(PackDelivered{time_ms += 500, lane, static_cast<int16_t>(program), weight, set_weight_, false});
  }

  uint16_t set_weight_ = 500;

  test_support::TempDir dir_;
  std::atomic<int> told_{0};
};

TEST_F(RecordTest, RunsPacksAndStatisticsFollowTheEvents) {
  int64_t t = platform::CalendarMs() - 60'000;
  {
    ProductionRecord record(Settings(Path()));
    record.Start();
    Started(record, ProgramStarted{t, 4, "Kaas 500", 500, false, false, AccessLevel::Operator});
    Packs(record, 'A', 4, {502, 506, 510}, t);
    Packs(record, 'B', 4, {498, 484}, t);
    record.OnEvent(PacksWithoutWeight{t += 500, 'B', 4, 3});
    record.OnEvent(AlarmChanged{t += 10, true, "Weegbak 3 : Overbelast"});
    record.OnEvent(AlarmChanged{t += 4000, false, "Weegbak 3 : Overbelast"});
    Started(record, ProgramStarted{t += 1000, 5, "Worst", 250, false, false, AccessLevel::Operator});
    Packs(record, 'A', 5, {255}, t);
    ASSERT_TRUE(record.WaitUntilWritten(5000));
    const RecordSnapshot snapshot = record.Snapshot();
    ASSERT_TRUE(snapshot.run.has_value());
    EXPECT_EQ(snapshot.run->program, 5);
    EXPECT_EQ(snapshot.lanes[0].weighed, 1);
    // The screen's list of runs, newest first, the running one with its
    // figures of the last commit.
    ASSERT_EQ(snapshot.recent_runs.size(), 2u);
    EXPECT_EQ(snapshot.recent_runs[0].run.program, 5);
    EXPECT_EQ(snapshot.recent_runs[0].statistics.weighed, 1);
    EXPECT_EQ(snapshot.recent_runs[1].run.name, "Kaas 500");
    EXPECT_EQ(snapshot.recent_runs[1].statistics.packs, 8);
  }
  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 2u);
  const RunRow& first = runs[1];
  EXPECT_EQ(first.program, 4);
  EXPECT_EQ(first.name, "Kaas 500");
  EXPECT_EQ(first.nominal_g, 500);
  ASSERT_TRUE(first.ended_ms.has_value());
  EXPECT_EQ(*first.ended_ms, runs[0].started_ms);
  EXPECT_FALSE(runs[0].ended_ms.has_value());

  const RunStatistics a = store->StatisticsOfRun(first.id, 'A');
  EXPECT_EQ(a.weighed, 3);
  EXPECT_DOUBLE_EQ(a.mean_g, 506.0);
  const RunStatistics both = store->StatisticsOfRun(first.id);
  // 502 506 510 498 484: mean 500, s.d. 10; three more packs without weight.
  EXPECT_EQ(both.packs, 8);
  EXPECT_EQ(both.weighed, 5);
  EXPECT_NEAR(both.mean_g, 500.0, 1e-9);
  EXPECT_NEAR(both.StandardDeviationG(), 10.0, 1e-9);
  EXPECT_EQ(both.below_t1, 1);
  EXPECT_EQ(store->PackCount(), 6);

  const auto alarms = store->Alarms(0, INT64_MAX);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].text, "Weegbak 3 : Overbelast");
  ASSERT_TRUE(alarms[0].ended_ms.has_value());
  EXPECT_EQ(*alarms[0].ended_ms - alarms[0].started_ms, 4000);
  EXPECT_EQ(told_, 0);
}

TEST_F(RecordTest, ARestartGoesOnWithTheRunAndANominalAppliesToARunWithoutPacks) {
  int64_t t = platform::CalendarMs() - 60'000;
  {
    ProductionRecord record(Settings(Path()));
    record.Start();
    Started(record, ProgramStarted{t, 2, "Thee", 100, false, false, AccessLevel::Operator});
    record.OnEvent(NominalSet{t + 1, 2, 100, 98, AccessLevel::Operator});
    Packs(record, 'A', 2, {99, 101}, t);
    ASSERT_TRUE(record.WaitUntilWritten(5000));
  }
  {
    ProductionRecord record(Settings(Path()));
    record.Start();
    Started(record, ProgramStarted{t += 1000, 2, "Thee", 100, false, true, AccessLevel::Operator});
    Packs(record, 'A', 2, {100}, t);
    record.OnEvent(NominalSet{t += 1, 2, 98, 97, AccessLevel::Operator});  // too late for this run
    ASSERT_TRUE(record.WaitUntilWritten(5000));
  }
  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].nominal_g, 98);
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id).weighed, 3);
  EXPECT_EQ(store->NominalOf(2), 97);
}

TEST_F(RecordTest, ADatabaseThatCannotBeOpenedIsToldOnceAndWrittenWhenItCan) {
  const std::string missing_dir = dir_.file("not-yet");
  const std::string path = missing_dir + "/production.db";
  ProductionRecord record(Settings(path));
  record.Start();
  int64_t t = platform::CalendarMs() - 60'000;
  Started(record, ProgramStarted{t, 0, "Noten", 200, false, false, AccessLevel::Operator});
  Packs(record, 'A', 0, {201, 202}, t);
  EXPECT_FALSE(record.WaitUntilWritten(2000));
  Packs(record, 'B', 0, {203}, t);
  EXPECT_FALSE(record.WaitUntilWritten(2000));
  EXPECT_EQ(told_, 1);
  EXPECT_FALSE(record.Snapshot().database_ok);
  EXPECT_EQ(record.Snapshot().waiting, 4u);

  std::filesystem::create_directory(missing_dir);
  ASSERT_TRUE(record.WaitUntilWritten(5000));
  record.Stop();
  auto store = Reader(path);
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id).weighed, 3);
}

TEST_F(RecordTest, AFileThatIsNoDatabaseKeepsThePacksUpToTheBound) {
  test_support::WriteFileBytes(Path(), std::vector<unsigned char>(4096, 'x'));
  RecordSettings settings = Settings(Path());
  settings.queue_bound = 5;
  ProductionRecord record(std::move(settings));
  record.Start();
  int64_t t = platform::CalendarMs() - 60'000;
  Started(record, ProgramStarted{t, 1, "Rijst", 500, false, false, AccessLevel::Operator});
  Packs(record, 'A', 1, {500, 501, 502, 503, 504, 505, 506}, t);  // 3 past the bound
  record.OnEvent(AlarmChanged{t += 1, true, "Noodstop"});           // kept all the same
  EXPECT_FALSE(record.WaitUntilWritten(2000));
  EXPECT_EQ(told_, 1);
  EXPECT_EQ(record.Snapshot().packs_not_kept, 3);

  std::filesystem::remove(Path());
  ASSERT_TRUE(record.WaitUntilWritten(5000));
  record.Stop();
  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const RunStatistics run = store->StatisticsOfRun(runs[0].id);
  EXPECT_EQ(run.weighed, 4);
  EXPECT_EQ(run.packs, 7);
  EXPECT_EQ(store->Alarms(0, INT64_MAX).size(), 1u);
}

// The files put aside beside production.db ("production-<date>-<time>.db").
std::vector<std::string> FilesPutAside(const std::string& directory) {
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("production-") && name.ends_with(".db")) aside.push_back(entry.path().string());
  }
  return aside;
}

TEST_F(RecordTest, AFileOfAnotherShapeIsKeptAsideAndANewRecordStarted) {
  {
    std::string error;
    auto other = platform::SqlDatabase::Open(Path(), platform::SqlDatabase::Mode::ReadWrite, error);
    ASSERT_NE(other, nullptr) << error;
    ASSERT_TRUE(other->Execute("CREATE TABLE runs (id INTEGER PRIMARY KEY, product TEXT);"
                               "INSERT INTO runs VALUES (7, 'from another version')"));
  }
  // A reader (zelo-report) refuses it with the reason.
  std::string refused;
  EXPECT_EQ(ProductionStore::Open(Path(), ProductionStore::Access::Read, refused), nullptr);
  EXPECT_NE(refused.find("not those of this production record"), std::string::npos) << refused;

  std::vector<std::string> told;
  RecordSettings settings = Settings(Path());
  settings.tell_operator = [&told](const std::string& text) { told.push_back(text); };
  ProductionRecord record(std::move(settings));
  record.Start();
  int64_t t = platform::CalendarMs() - 60'000;
  Started(record, ProgramStarted{t, 5, "Suiker", 1000, false, false, AccessLevel::Operator});
  Packs(record, 'A', 5, {1001, 1003}, t);
  ASSERT_TRUE(record.WaitUntilWritten(5000));
  record.Stop();

  const auto aside = FilesPutAside(dir_.path());
  ASSERT_EQ(aside.size(), 1u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("kept as " + aside[0]), std::string::npos) << told[0];
  // The old file is whole under its new name; the new record has the packs.
  std::string error;
  auto kept = platform::SqlDatabase::Open(aside[0], platform::SqlDatabase::Mode::ReadOnly, error);
  ASSERT_NE(kept, nullptr) << error;
  platform::SqlStatement old_row = kept->Prepare("SELECT product FROM runs WHERE id = 7");
  ASSERT_EQ(old_row.Step(), platform::SqlStatement::StepResult::Row);
  EXPECT_EQ(old_row.Text(0), "from another version");
  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id).weighed, 2);
}

// The shape is the whole schema: a trigger or a view the record does not
// have can change what is stored or read as surely as a column can (a
// trigger that drops light packs leaves the run's figures and the table
// telling different stories). Each is refused to a reader and put aside by
// the writer; the plant outbox's tables are part of the shape.
TEST_F(RecordTest, ATriggerOrViewOrIndexOfAnotherShapeIsPutAside) {
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {
      {"a trigger that drops packs",
       "CREATE TRIGGER keep_heavy BEFORE INSERT ON packs WHEN NEW.weight_g < 2505 BEGIN SELECT RAISE(IGNORE); END"},
      {"a view", "CREATE VIEW heavy_packs AS SELECT * FROM packs WHERE weight_g >= 2505"},
      {"an index of its own", "CREATE INDEX packs_by_weight ON packs (weight_g)"},
      {"one of the record's triggers changed",
       "DROP TRIGGER audit_no_delete; CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit BEGIN SELECT 1; END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.file(std::string("case-") + std::to_string(&c - cases) + "/production.db");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    {
      auto made = ProductionStore::Open(path, ProductionStore::Access::Write, error);
      ASSERT_NE(made, nullptr) << error;
      ASSERT_TRUE(made->Database().Execute(formats::kOutboxTablesSql));
    }
    std::string refused;
    ASSERT_NE(ProductionStore::Open(path, ProductionStore::Access::Read, refused), nullptr)
        << "the record's own shape, with the outbox's tables: " << refused;
    {
      auto db = platform::SqlDatabase::Open(path, platform::SqlDatabase::Mode::ReadWrite, error);
      ASSERT_TRUE(db && db->Execute(c.sql)) << (db ? db->LastError() : error);
    }
    EXPECT_EQ(ProductionStore::Open(path, ProductionStore::Access::Read, refused), nullptr);
    EXPECT_NE(refused.find("not those of this production record"), std::string::npos) << refused;
    std::string notice;
    auto store = ProductionStore::Open(path, ProductionStore::Access::Write, error, &notice);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_NE(notice.find("a new record started"), std::string::npos) << notice;
    EXPECT_EQ(FilesPutAside(std::filesystem::path(path).parent_path().string()).size(), 1u);
  }
}

TEST_F(RecordTest, ATableChangedUnderTheWriterIsAFaultThenANewRecordNeverACrash) {
  ProductionRecord record(Settings(Path()));
  record.Start();
  int64_t t = platform::CalendarMs() - 60'000;
  Started(record, ProgramStarted{t, 3, "Koffie", 250, false, false, AccessLevel::Operator});
  Packs(record, 'A', 3, {251, 252}, t);
  ASSERT_TRUE(record.WaitUntilWritten(5000));
  {
    // A hand edit while the console runs: the packs table replaced by one
    // the writer's statements do not fit.
    std::string error;
    auto editor = platform::SqlDatabase::Open(Path(), platform::SqlDatabase::Mode::ReadWrite, error);
    ASSERT_NE(editor, nullptr) << error;
    ASSERT_TRUE(editor->Execute("DROP TABLE packs; CREATE TABLE packs (note TEXT)")) << editor->LastError();
  }
  Packs(record, 'A', 3, {253, 254}, t);
  // The round that meets the changed table fails; a later one writes into
  // the new record.
  bool written = false;
  for (int round = 0; round < 100 && !written; ++round) written = record.WaitUntilWritten(100);
  ASSERT_TRUE(written);
  record.Stop();
  EXPECT_GE(told_, 1);
  EXPECT_EQ(FilesPutAside(dir_.path()).size(), 1u);
  auto store = Reader(Path());
  EXPECT_EQ(store->PackCount(), 2);
}

TEST_F(RecordTest, AWriteThatFailsIsRolledBackAndWrittenOnceLater) {
  ProductionRecord record(Settings(Path()));
  record.Start();
  int64_t t = platform::CalendarMs() - 60'000;
  Started(record, ProgramStarted{t, 3, "Koffie", 250, false, false, AccessLevel::Operator});
  Packs(record, 'A', 3, {251, 252}, t);
  ASSERT_TRUE(record.WaitUntilWritten(5000));

  // Another connection holds the write lock longer than the record waits.
  std::string error;
  auto blocker = platform::SqlDatabase::Open(Path(), platform::SqlDatabase::Mode::ReadWrite, error);
  ASSERT_NE(blocker, nullptr) << error;
  ASSERT_TRUE(blocker->Execute("BEGIN EXCLUSIVE"));
  Packs(record, 'A', 3, {253, 254}, t);
  EXPECT_FALSE(record.WaitUntilWritten(8000));
  EXPECT_EQ(told_, 1);
  ASSERT_TRUE(blocker->Execute("COMMIT"));
  blocker.reset();
  ASSERT_TRUE(record.WaitUntilWritten(8000));
  record.Stop();

  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const RunStatistics run = store->StatisticsOfRun(runs[0].id);
  EXPECT_EQ(run.weighed, 4);
  EXPECT_DOUBLE_EQ(run.mean_g, 252.5);
  EXPECT_EQ(store->PackCount(), 4);
}

}  // namespace
// The unit switched to another program at the machine: packs made to a set
// weight that is not the started program's go into a run of their own,
// judged against that set weight; once the unit weighs to the program's
// set weight again, the program's run goes on in a new run of it.
TEST_F(RecordTest, PacksMadeToAnotherSetWeightAreARunOfTheirOwn) {
  int64_t t = platform::CalendarMs() - 60'000;
  {
    ProductionRecord record(Settings(Path()));
    record.Start();
    Started(record, ProgramStarted{t, 4, "Kaas 500", 500, false, false, AccessLevel::Operator});
    Packs(record, 'A', 4, {502, 503}, t);
    set_weight_ = 1000;  // switched at the unit
    Packs(record, 'A', 4, {1004, 1006, 1008}, t);
    record.OnEvent(PacksWithoutWeight{t += 500, 'A', 4, 2});
    set_weight_ = 500;
    Packs(record, 'A', 4, {501}, t);
    ASSERT_TRUE(record.WaitUntilWritten(5000));
  }
  auto store = Reader(Path());
  const auto runs = store->Runs(RunFilter{});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].program, 4);
  EXPECT_EQ(store->StatisticsOfRun(runs[2].id).weighed, 2);
  EXPECT_EQ(runs[1].program, -1);
  EXPECT_EQ(runs[1].name, "weegunit: ander programma");
  EXPECT_EQ(runs[1].nominal_g, 1000);
  const RunStatistics foreign = store->StatisticsOfRun(runs[1].id);
  EXPECT_EQ(foreign.weighed, 3);
  EXPECT_EQ(foreign.packs, 5);
  EXPECT_DOUBLE_EQ(foreign.mean_g, 1006.0);
  EXPECT_EQ(runs[0].program, 4);
  EXPECT_EQ(runs[0].name, "Kaas 500");
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id).weighed, 1);
}

}  // namespace record
