// The production record of the real console against the simulated unit: a
// run of several hundred packs leaves its packs and statistics in
// production.db, alarms their history, a console killed while it packs
// leaves a sound database, and a database that cannot be written stops
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/production_store.h"
#include "zelo_report_run.h"

namespace e2e {
namespace {

using platform::SqlDatabase;
using platform::SqlStatement;

constexpr int kCountA = 119;
constexpr int kCountB = 120;

std::unique_ptr<record::ProductionStore> OpenRecord(const ConsoleSession& session) {
  std::string error;
  auto store =
      record::ProductionStore::Open(session.VxworkFile("production.db"), record::ProductionStore::Access::Read, error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

int64_t Number(SqlDatabase& db, const std::string& sql) {
  SqlStatement query = db.Prepare(sql);
  EXPECT_EQ(query.Step(), SqlStatement::StepResult::Row) << sql << ": " << db.LastError();
  return query.Int(0);
}

// A console running program 4 (file PRG_04.USR, 500 g) on a unit that packs
// fast, with weights drawn around the target.
// About 50 packs a second; each waits until a live page has carried the
// one before, so that a console slowed down by a loaded machine still sees
// every weight.
std::vector<std::string> FastPacking(const char* seed, const char* production = "on") {
  return {"--production", production, "--pack-interval",    "15:25", "--give-away", "3",
          "--spread",     "2",        "--underweight-rate", "0.02",  "--seed",      seed,
          "--pack-after-report"};
}

void PrepareRunningProgram(ConsoleSession& session) {
  session.WriteProgram(4, 500, "Kaas 500");
  session.WriteSaveFile("PRG_04.USR", true);
  session.sim().Control("program 500");
}

// The packs the record holds so far, read beside the running console; -1
// while there is no database to read.
int64_t PacksRecorded(const ConsoleSession& session) {
  std::string error;
  auto db = SqlDatabase::Open(session.VxworkFile("production.db"), SqlDatabase::Mode::ReadOnly, error);
  if (!db) return -1;
  SqlStatement query = db->Prepare("SELECT count(*) FROM packs");
  return query.Step() == SqlStatement::StepResult::Row ? query.Int(0) : -1;
}

TEST(ProductionRecordE2E, ARunOfSeveralHundredPacksLeavesItsPacksAndStatistics) {
  ConsoleSession session(FastPacking("5", "off"));
  PrepareRunningProgram(session);
  session.Start("await stopped\ndump counts\nquit\n");
  // The unit starts packing once the console watches its counters (the live
  // page): several hundred packs at about 50 a second.
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00"));
  session.Control("production on");
  // Several hundred packs in the record, however long a loaded machine
  // takes to bring them.
  ASSERT_TRUE(test_support::WaitUntil(120000, [&] { return PacksRecorded(session) >= 350; }))
      << "the record never reached 350 packs";
  session.Control("production off");
  session.Control("alarm 4");  // bucket 3 reports, and stops reporting
  session.Control("alarm 0");
  session.Go("stopped");
  const ScreenDump counts = session.WaitForDump("counts");
  session.Finish();
  const int64_t shown_a = std::atoll(counts.Find(kCountA).text.c_str());
  const int64_t shown_b = std::atoll(counts.Find(kCountB).text.c_str());
  ASSERT_GT(shown_a + shown_b, 300);

  auto store = OpenRecord(session);
  const auto runs = store->Runs(record::RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const record::RunRow& run = runs[0];
  EXPECT_EQ(run.program, 4);
  EXPECT_EQ(run.name, "Kaas 500");
  EXPECT_EQ(run.nominal_g, 500);
  // Every pack the unit counted is in the run, most of them weighed.
  const record::RunStatistics a = store->StatisticsOfRun(run.id, 'A');
  const record::RunStatistics b = store->StatisticsOfRun(run.id, 'B');
  EXPECT_EQ(a.packs, shown_a);
  EXPECT_EQ(b.packs, shown_b);
  const record::RunStatistics both = store->StatisticsOfRun(run.id);
  EXPECT_GT(both.weighed, both.packs * 9 / 10);
  EXPECT_NEAR(both.mean_g, 503.0, 1.0);
  EXPECT_NEAR(both.StandardDeviationG(), 2.6, 1.2);

  // The statistics kept pack by pack are those of the packs kept.
  SqlDatabase& db = store->Database();
  const std::string of_run = " FROM packs WHERE run_id = " + std::to_string(run.id);
  EXPECT_EQ(Number(db, "SELECT count(*)" + of_run), both.weighed);
  EXPECT_EQ(Number(db, "SELECT min(weight_g)" + of_run), both.min_g);
  EXPECT_EQ(Number(db, "SELECT max(weight_g)" + of_run), both.max_g);
  EXPECT_EQ(Number(db, "SELECT count(*)" + of_run + " AND weight_g * 10 < 4850"), both.below_t1);
  EXPECT_EQ(Number(db, "SELECT sum(weight_g)" + of_run),
            static_cast<int64_t>(std::llround(both.mean_g * static_cast<double>(both.weighed))));
  EXPECT_EQ(Number(db, "SELECT count(*)" + of_run + " AND set_weight_g <> 500"), 0);

  // The bucket's alarm came and went (a loaded machine may add a spell of
  // the link's own alarm); every alarm has its end.
  int bucket_alarms = 0;
  std::string texts;
  for (const record::AlarmRow& alarm : store->Alarms(0, INT64_MAX)) {
    if (alarm.text.find(" : ") != std::string::npos) ++bucket_alarms;
    texts += alarm.text + "; ";
    EXPECT_TRUE(alarm.ended_ms.has_value()) << alarm.text;
  }
  EXPECT_EQ(bucket_alarms, 1) << texts;

  // zelo-report shows the same run: text, CSV and HTML.
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.2f", both.mean_g);
  char csv_mean[32];
  std::snprintf(csv_mean, sizeof csv_mean, "%.3f", both.mean_g);
  const ReportRun text = RunZeloReport(session, {"--program", "05"});
  ASSERT_EQ(text.exit_code, 0) << text.errors;
  EXPECT_NE(text.output.find("Run " + std::to_string(run.id) + "  program 05 \"Kaas 500\""), std::string::npos)
      << text.output;
  EXPECT_NE(text.output.find("nominal 500 g  TNE 15.0 g  T1 485.0 g  T2 470.0 g"), std::string::npos);
  EXPECT_NE(text.output.find(mean), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("mean >= nominal OK"), std::string::npos) << text.output;

  const ReportRun csv = RunZeloReport(session, {"--run", std::to_string(run.id), "--format", "csv"});
  ASSERT_EQ(csv.exit_code, 0) << csv.errors;
  const std::string run_line = csv.output.substr(csv.output.find('\n') + 1);
  EXPECT_EQ(run_line.rfind(std::to_string(run.id) + ",05,Kaas 500,", 0), 0u) << csv.output;
  EXPECT_NE(run_line.find("," + std::to_string(both.packs) + "," + std::to_string(both.weighed) + "," +
                          std::string(csv_mean)),
            std::string::npos)
      << csv.output;

  const ReportRun html = RunZeloReport(session, {"--program", "5", "--format", "html", "--output",
                                                 session.SessionFile("report.html")});
  ASSERT_EQ(html.exit_code, 0) << html.errors;
  const std::string page = test_support::ReadFileText(session.SessionFile("report.html"));
  EXPECT_NE(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("nominal 500.0 g"), std::string::npos);
  EXPECT_NE(page.find("T1 485.0 g"), std::string::npos);
  EXPECT_NE(page.find("T2 470.0 g"), std::string::npos);
  EXPECT_NE(page.find("class=\"pass\""), std::string::npos);
}

// The unit reached through a serial device server (raw TCP). The network
// drops the connection while the unit packs: the console tells the outage
// once, connects again by itself and carries on with the same run, and
// every pack the unit counted, during the outage too, is in the record.
TEST(ProductionRecordE2E, ADeviceServersLostConnectionCostsNoPack) {
  std::vector<std::string> options = FastPacking("8", "off");
  options.insert(options.end(), {"--tcp-listen", "0"});
  ConsoleSession session(options);
  ASSERT_EQ(session.sim().link().rfind("tcp:127.0.0.1:", 0), 0u) << session.sim().link();
  PrepareRunningProgram(session);
  session.Start("await stopped\ndump counts\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00"));
  session.Control("production on");
  ASSERT_TRUE(test_support::WaitUntil(60000, [&] { return PacksRecorded(session) >= 60; }));
  session.sim().Control("tcp-drop");
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines("CONNECT").size() >= 2; }))
      << "the console did not connect again";
  const int64_t after_outage = PacksRecorded(session);
  ASSERT_TRUE(test_support::WaitUntil(60000, [&] { return PacksRecorded(session) >= after_outage + 60; }));
  session.Control("production off");
  session.Go("stopped");
  const ScreenDump counts = session.WaitForDump("counts");
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_EQ(session.sim().TraceLines("DISCONNECT on the control line").size(), 1u);
  EXPECT_NE(run.output.find("tcp:127.0.0.1:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("connected again"), std::string::npos) << run.output;

  const int64_t shown_a = std::atoll(counts.Find(kCountA).text.c_str());
  const int64_t shown_b = std::atoll(counts.Find(kCountB).text.c_str());
  auto store = OpenRecord(session);
  const auto runs = store->Runs(record::RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id, 'A').packs, shown_a);
  EXPECT_EQ(store->StatisticsOfRun(runs[0].id, 'B').packs, shown_b);
  EXPECT_GE(shown_a + shown_b, after_outage + 60);
}

// An operator walks through every tab of the options menu, then looks at
// the Info window, while the unit packs on the real line: the screens that
// show page 1 poll it only in turns with the live page, so (nearly) every
// pack keeps its weight.
TEST(ProductionRecordE2E, WalkingThroughEveryOptionsTabCostsNoPackItsWeight) {
  // A pack waits until the live page has carried the one before: a weight
  // is lost only when the console does not take a reply it was sent.
  ConsoleSession session(
      {"--production", "off", "--baud-pace", "--pack-interval", "200:400", "--seed", "4", "--pack-after-report"});
  PrepareRunningProgram(session);
  session.Start(
      "await walk\nF6\nwait 2000\ndump wijzig\nTab\nwait 3000\ndump testen\nTab\nwait 3000\ndump ijken\n"
      "Tab\nwait 2000\nTab\nwait 2000\nTab\nwait 2000\nTab\nwait 2000\ndump productie\nEsc\nwait 1000\n"
      "F3\nwait 3000\ndump info\nEsc\nwait 1000\nawait stopped\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00", 15000));
  session.Control("production on");
  const std::size_t page_one_polls = session.sim().TraceLines("RX 31 01 01").size();
  session.Go("walk");
  EXPECT_TRUE(session.WaitForDump("wijzig").Shows("Gewicht:"));
  EXPECT_TRUE(session.WaitForDump("testen").Shows("F3 Flap A/B"));
  EXPECT_TRUE(session.WaitForDump("ijken").Shows("F5 Gain 1"));
  EXPECT_TRUE(session.WaitForDump("productie").Shows("Gewogen"));
  EXPECT_TRUE(session.WaitForDump("info").Shows("ZELO versie:"));
  session.Control("production off");
  session.Go("stopped");
  session.Finish();
  // The bucket screens and the Info window had their page meanwhile.
  EXPECT_GT(session.sim().TraceLines("RX 31 01 01").size(), page_one_polls + 20);

  auto store = OpenRecord(session);
  const auto runs = store->Runs(record::RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const record::RunStatistics both = store->StatisticsOfRun(runs[0].id);
  ASSERT_GT(both.packs, 40);
  EXPECT_GE(both.weighed * 100, both.packs * 99) << both.weighed << " of " << both.packs << " weighed";
}

// Killed at random moments while the unit packs: every time the database
// is whole, and the statistics of each lane hold exactly the packs that were
// committed with them.
TEST(ProductionRecordE2E, AKilledConsoleNeverLeavesTheDatabaseUnsound) {
  ConsoleSession session(FastPacking("9"));
  PrepareRunningProgram(session);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> kill_after_ms(0, 2000);
  int64_t weighed_before = 0;
  for (int kill = 0; kill < 4; ++kill) {
    session.Start("await never\n");
    // Killed at a random moment while this start's console is writing packs:
    // a time counted from the start could fall before a loaded machine has
    // brought the console up.
    ASSERT_TRUE(test_support::WaitUntil(60000, [&] { return PacksRecorded(session) > weighed_before; }))
        << "kill " << kill << ": the console never recorded a pack";
    std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms(random)));
    session.Signal(SIGKILL);
    session.Finish();

    auto store = OpenRecord(session);
    ASSERT_NE(store, nullptr) << "kill " << kill;
    SqlDatabase& db = store->Database();
    SqlStatement check = db.Prepare("PRAGMA integrity_check");
    ASSERT_EQ(check.Step(), SqlStatement::StepResult::Row);
    EXPECT_EQ(check.Text(0), "ok") << "kill " << kill;
    const auto runs = store->Runs(record::RunFilter{});
    ASSERT_EQ(runs.size(), 1u) << "the restarted console goes on with its run";
    for (const char lane : {'A', 'B'}) {
      const int64_t packs = Number(db, "SELECT count(*) FROM packs WHERE lane = '" + std::string(1, lane) + "'");
      EXPECT_EQ(store->StatisticsOfRun(runs[0].id, lane).weighed, packs) << "kill " << kill << " lane " << lane;
    }
    const int64_t weighed = store->StatisticsOfRun(runs[0].id).weighed;
    EXPECT_GT(weighed, weighed_before) << "kill " << kill;
    weighed_before = weighed;
  }
}

// The database's place is taken by a directory: the console tells the
// operator once, in a box over the main screen and in the console's
// language, and goes on polling and showing the packs.
TEST(ProductionRecordE2E, ADatabaseThatCannotBeOpenedStopsNothing) {
  struct Case {
    const char* language_file;  // empty: the built-in Dutch
    const char* notice;
  };
  for (const Case& c : {Case{"", "Productieregistratie gestoord; de machine werkt door"},
                        Case{"ZELO_GB.MSG", "Production record disturbed; the machine goes on"}}) {
    SCOPED_TRACE(c.notice);
    ConsoleSession session(FastPacking("2"));
    PrepareRunningProgram(session);
    if (*c.language_file != '\0') {
      session.WriteSaveFile("PRG_04.USR", true, 0, c.language_file);
      session.InstallMessageFile(c.language_file);
    }
    std::filesystem::create_directories(session.VxworkFile("production.db"));
    session.Start("wait 2500\ndump notice\nEnter\nwait 300\ndump closed\nwait 1500\ndump later\nquit\n");
    const ScreenDump notice = session.WaitForDump("notice");
    const ScreenDump closed = session.WaitForDump("closed");
    const ScreenDump later = session.WaitForDump("later");
    const auto run = session.Finish();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(notice.Shows(c.notice));
    EXPECT_FALSE(later.Shows(c.notice));
    EXPECT_GT(std::atoi(later.Find(kCountA).text.c_str()), std::atoi(closed.Find(kCountA).text.c_str()));
    EXPECT_NE(run.output.find("production record:"), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
