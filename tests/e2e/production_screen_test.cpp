// The "Productie" tab against the simulated unit: the running program's
// figures as the production record holds them, the verdicts in green and
// red, and a nominal quantity set on the tab kept in the record and the
// audit trail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "console_runs.h"
#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"
#include "record/production_store.h"

namespace e2e {
namespace {

constexpr int kPacksBoth = 632;   // row "Aantal", column "Totaal"
constexpr int kWeighedA = 633;    // row "Gewogen", column A
constexpr int kMeanBoth = 638;    // row "Gemiddeld g", column "Totaal"
constexpr int kBelowT1Both = 650;
constexpr int kGiveAwayLine = 721;
constexpr int kMeanVerdict = 711;
constexpr int kT1Verdict = 712;
constexpr int kT2Verdict = 713;
constexpr int kFirstRunLine = 731;
constexpr int kButton = 0;        // OBJ_BUTTON, green when pressed
constexpr int kRedBox = 17;       // OBJ_BOX_RED

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// The packs the record holds so far, read beside the running console; -1
// while there is no database to read.
int64_t PacksRecorded(const ConsoleSession& session) {
  std::string error;
  auto db = platform::SqlDatabase::Open(session.VxworkFile("production.db"), platform::SqlDatabase::Mode::ReadOnly,
                                        error);
  if (!db) return -1;
  platform::SqlStatement query = db->Prepare("SELECT count(*) FROM packs");
  return query.Step() == platform::SqlStatement::StepResult::Row ? query.Int(0) : -1;
}

TEST(ProductionScreenE2E, ShowsTheRecordsFiguresAndVerdictsAndSetsTheNominal) {
  // Packs 3 g over 500 g, but 5 % of them up to 40 g under: some below T1
  // (485 g) and T2 (470 g).
  ConsoleSession session({"--production", "off", "--pack-interval", "15:25", "--give-away", "3", "--spread", "2",
                          "--underweight-rate", "0.05", "--underweight-g", "40", "--seed", "7",
                          "--pack-after-report"});
  session.WriteProgram(4, 500, "Kaas 500");
  session.WriteSaveFile("PRG_04.USR", true);
  session.sim().Control("program 500");
  session.Start(std::string("await stopped\n") + kToBackupTab +
                "Tab\ndump shown\nsnap productie.png\ntype 495\nF4\nPgDn\ndump after\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00", 15000));
  session.Control("production on");
  // Enough packs for the share below T1 to settle near the unit's 5 %,
  // however long a loaded machine takes to bring them.
  ASSERT_TRUE(test_support::WaitUntil(120000, [&] { return PacksRecorded(session) >= 350; }))
      << "the record never reached 350 packs";
  session.Control("production off");
  // The tab reads the record when it opens: open it once the record has
  // taken the unit's last pack (two live pages after the stop, the last
  // pack may still be on its way in the first) and holds still over two of
  // its commits, which come once a second.
  const std::size_t pages_at_stop = session.sim().TraceLines("TX 32 03 00 00").size();
  int64_t recorded = PacksRecorded(session);
  int unchanged = 0;
  for (int look = 0; look < 60 && unchanged < 2; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const int64_t now = PacksRecorded(session);
    const bool polled = session.sim().TraceLines("TX 32 03 00 00").size() >= pages_at_stop + 2;
    unchanged = polled && now == recorded ? unchanged + 1 : 0;
    recorded = now;
  }
  ASSERT_EQ(unchanged, 2) << "the record did not come to rest after the stop";
  session.Go("stopped");
  const ScreenDump shown = session.WaitForDump("shown");
  const ScreenDump after = session.WaitForDump("after");
  session.Finish();

  std::string error;
  auto store =
      record::ProductionStore::Open(session.VxworkFile("production.db"), record::ProductionStore::Access::Read, error);
  ASSERT_NE(store, nullptr) << error;
  const auto runs = store->Runs(record::RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const record::RunStatistics both = store->StatisticsOfRun(runs[0].id);
  const record::RunStatistics a = store->StatisticsOfRun(runs[0].id, 'A');
  ASSERT_GT(both.weighed, 200);

  EXPECT_NE(shown.Find(600).text.find("Programma 05 Kaas 500   nominaal 500 g   TNE 15,0 g"), std::string::npos)
      << shown.Find(600).text;
  EXPECT_EQ(Trimmed(shown.Find(kPacksBoth).text), std::to_string(both.packs));
  EXPECT_EQ(Trimmed(shown.Find(kWeighedA).text), std::to_string(a.weighed));
  char mean[16];
  std::snprintf(mean, sizeof mean, "%.1f", both.mean_g);
  std::string mean_text = mean;
  mean_text[mean_text.find('.')] = ',';
  EXPECT_EQ(Trimmed(shown.Find(kMeanBoth).text), mean_text);
  EXPECT_EQ(Trimmed(shown.Find(kBelowT1Both).text), std::to_string(both.below_t1));
  // The give-away line: the run's give-away in whole grams, as the table has
  // it, and its share of the nominal.
  ASSERT_GT(both.excess_g, 0);
  EXPECT_EQ(shown.Find(kGiveAwayLine).text.rfind(std::to_string(both.excess_g) + " g deze run (", 0), 0u)
      << shown.Find(kGiveAwayLine).text;

  // Mean above the nominal: green; more than 2.5 % below T1 and packs below
  // T2: red.
  const record::Verdicts verdicts = record::Judge(both, false);
  ASSERT_TRUE(verdicts.mean_ok);
  ASSERT_FALSE(verdicts.t1_ok);
  ASSERT_FALSE(verdicts.t2_ok);
  EXPECT_EQ(shown.Find(kMeanVerdict).type, kButton);
  EXPECT_EQ(shown.Find(kMeanVerdict).highlight, 2);
  EXPECT_EQ(shown.Find(kT1Verdict).type, kRedBox);
  EXPECT_EQ(shown.Find(kT2Verdict).type, kRedBox);
  EXPECT_NE(shown.Find(kFirstRunLine).text.find(" 05 Kaas 500"), std::string::npos) << shown.Find(kFirstRunLine).text;
  EXPECT_EQ(Trimmed(after.Find(737).text), "1/1");  // one run: PgDn stays on the first page
  // The run has weighed packs: it keeps its nominal, and the tab says when
  // the new one takes effect.
  EXPECT_NE(after.Find(600).text.find("nominaal 500 g"), std::string::npos) << after.Find(600).text;
  EXPECT_EQ(Trimmed(after.Find(726).text), "Nominaal 495 g geldt vanaf de volgende run");
  EXPECT_EQ(Trimmed(shown.Find(726).text), "");

  // The nominal typed on the tab: kept for the program, and in the audit
  // trail with the operator's access.
  EXPECT_EQ(store->NominalOf(4), 495);
  record::AuditTrail trail(store->Database());
  bool found = false;
  for (const record::AuditEntry& entry : trail.Entries()) {
    if (entry.action != "nominal changed") continue;
    found = true;
    EXPECT_EQ(entry.subject, "PRG_04.USR");
    EXPECT_EQ(entry.access, "operator");
    ASSERT_EQ(entry.changes.size(), 1u);
    EXPECT_EQ(entry.changes[0].old_value, "500");
    EXPECT_EQ(entry.changes[0].new_value, "495");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace e2e
