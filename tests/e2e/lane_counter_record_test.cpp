// The production record across a lane counter that passes 65535 and one that
// the console resets with F5: every pack booked once, none invented, on a
// clean line and on a faulty one; the "Productie" tab and zelo-report show
// the figures and every failed verdict, and verdicts on too few weighed
// packs are not given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/production_store.h"
#include "zelo_report_run.h"

namespace e2e {
namespace {

constexpr int kWithoutWeightBoth = 659;  // row "Zonder gewicht", column "Totaal"
constexpr int kIncomplete = 725;
constexpr int kFirstRunLine = 731;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

std::vector<std::string> MachineLog(platform::SqlDatabase& db) {
  std::vector<std::string> lines;
  platform::SqlStatement query = db.Prepare("SELECT event FROM machine_log WHERE event LIKE 'count %' ORDER BY rowid");
  while (query.Step() == platform::SqlStatement::StepResult::Row) lines.push_back(query.Text(0));
  return lines;
}

struct Line {
  const char* what;
  std::vector<std::string> faults;
};

TEST(LaneCounterRecordE2E, AWrapPast65535AndAResetAtTheConsoleBookEveryPackOnce) {
  const Line lines[] = {
      {"clean line", {}},
      {"faulty line", {"--fault-rate", "0.05", "--seed", "11"}},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.what);
    std::vector<std::string> options = {"--production", "off"};
    options.insert(options.end(), line.faults.begin(), line.faults.end());
    ConsoleSession session(options);
    session.WriteProgram(4, 500, "Kaas 500");
    session.WriteSaveFile("PRG_04.USR", true);
    session.sim().Control("program 500");
    // The counters as the console finds them: lane A two packs before the
    // wrap, lane B far from it.
    session.sim().Control("count A 65534");
    session.sim().Control("count B 63000");
    // The options tabs poll no counters: the tab is left before the unit
    // packs again.
    session.Start(std::string("await reset\nF5\nwait 300\nF2\ndump sent\nawait tab\n") + kToBackupTab +
                  "Tab\nwait 2500\ndump failed\nEsc\nwait 1000\ndump main\nawait more\n" + kToBackupTab +
                  "Tab\nwait 2500\ndump incomplete\nquit\n");
    ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00", 15000));
    // Counting starts at the first live reply the console takes; on a faulty
    // line that may be a few polls later. A dozen polls without a change.
    for (int i = 0; i < 4; ++i) session.Control("count B 63000");
    session.Control("deliver B 502");
    session.Control("deliver B 460");  // lane B at 63002, its last pack below T2 (470 g)
    session.Control("deliver A 501");  // 65535
    session.Control("deliver A 499");  // 0: past the wrap
    session.Control("deliver A 503");  // 1
    // F5, F2: the console resets lane B's counter.
    session.Go("reset");
    // The script goes on once the console has the unit's answer to the
    // reset (on a faulty line it may take a second sending).
    session.WaitForDump("sent");
    ASSERT_FALSE(session.sim().TraceLines("RX 31 07 09").empty()) << session.sim().Trace();
    session.Control("deliver B 505");
    session.Go("tab");
    const ScreenDump failed = session.WaitForDump("failed");
    ASSERT_TRUE(session.WaitForDump("main").Has(119));  // back on the main screen
    // 299 packs on lane A with no weight in any reply.
    session.Control("pack-weight A 0");
    session.Control("count A 300");
    session.Go("more");
    const ScreenDump incomplete = session.WaitForDump("incomplete");
    session.Finish();

    std::string error;
    auto store = record::ProductionStore::Open(session.VxworkFile("production.db"),
                                               record::ProductionStore::Access::Read, error);
    ASSERT_NE(store, nullptr) << error;
    const auto runs = store->Runs(record::RunFilter{});
    ASSERT_EQ(runs.size(), 1u);
    const record::RunStatistics a = store->StatisticsOfRun(runs[0].id, 'A');
    const record::RunStatistics b = store->StatisticsOfRun(runs[0].id, 'B');
    // Lane A: 501, 499, 503 and 299 without weight; lane B: 502, 460, and
    // 505 after the reset. The reset is no wrap, and 460 is booked once.
    EXPECT_EQ(a.packs, 302);
    EXPECT_EQ(b.packs, 3);
    EXPECT_EQ(MachineLog(store->Database()), std::vector<std::string>{"count B 63002 -> 0 (reset sent)"});
    if (!line.faults.empty()) {
      // A lost reply may leave two packs to one reply: one weight for two.
      EXPECT_LE(b.weighed, 3);
      EXPECT_LE(b.below_t2, 1);
      continue;
    }
    EXPECT_EQ(a.weighed, 3);
    EXPECT_EQ(a.excess_g, 3);  // 1 - 1 + 3
    EXPECT_EQ(a.min_g, 499);
    EXPECT_EQ(a.max_g, 503);
    EXPECT_EQ(b.weighed, 3);
    EXPECT_EQ(b.below_t1, 1);
    EXPECT_EQ(b.below_t2, 1);
    EXPECT_EQ(b.excess_g, -33);  // 2 - 40 + 5
    EXPECT_DOUBLE_EQ(b.mean_g, 489.0);

    // The tab before the packs without weight: six of six weighed, the mean
    // 30 g short, 1 of 6 below T1 and one below T2: every check failed.
    EXPECT_EQ(Trimmed(failed.Find(kWithoutWeightBoth).text), "0");
    EXPECT_EQ(Trimmed(failed.Find(kIncomplete).text), "");
    const std::string run_line = Trimmed(failed.Find(kFirstRunLine).text);
    EXPECT_EQ(run_line.substr(run_line.size() - 9), "gem T1 T2") << run_line;
    // After them: 6 of 305 weighed, no verdict.
    EXPECT_EQ(Trimmed(incomplete.Find(kWithoutWeightBoth).text), "299");
    EXPECT_EQ(Trimmed(incomplete.Find(724).text), "geteld; geen antwoord met gewicht");
    EXPECT_EQ(Trimmed(incomplete.Find(kIncomplete).text), "Geen oordeel: 6 van 305 gewogen");
    const std::string later_line = Trimmed(incomplete.Find(kFirstRunLine).text);
    EXPECT_EQ(later_line.substr(later_line.size() - 5), "6/305") << later_line;

    const ReportRun text = RunZeloReport(session, {"--run", std::to_string(runs[0].id)});
    ASSERT_EQ(text.exit_code, 0) << text.errors;
    EXPECT_NE(text.output.find("verdicts: incomplete: 6 of 305 weighed"), std::string::npos) << text.output;
    const ReportRun csv = RunZeloReport(session, {"--run", std::to_string(runs[0].id), "--format", "csv"});
    ASSERT_EQ(csv.exit_code, 0) << csv.errors;
    // 305 packs, 6 weighed: 501 499 503 502 460 505, sum 2970, mean 495;
    // give-away -30 g of 3000 g.
    EXPECT_NE(csv.output.find(",500,15.0,0,305,6,495.000,"), std::string::npos) << csv.output;
    EXPECT_NE(csv.output.find(",-30.0,-1.000,1,16.667,1,incomplete: 6 of 305 weighed,"), std::string::npos)
        << csv.output;
    EXPECT_NE(csv.output.find(",299\n"), std::string::npos) << csv.output;
  }
}

}  // namespace
}  // namespace e2e
