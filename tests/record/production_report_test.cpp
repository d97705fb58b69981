// Reports from the statistics kept per run: the runs chosen, their sum and
// verdicts, the three formats, and no need of the packs themselves.
#include "record/production_report.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace record {
namespace {

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = ProductionStore::Open(dir_.file("production.db"), ProductionStore::Access::Write, error);
    ASSERT_NE(store_, nullptr) << error;
    // Program 05, 500 g, two runs; program 07 in accumulation.
    AddRun(4, "Kaas", 500, false, 1000, {{'A', {502, 506, 510}}, {'B', {498, 484}}});
    AddRun(6, "Zand", 25000, true, 2000, {{'A', {25100, 24900}}});
    AddRun(4, "Kaas", 500, false, 3000, {{'A', {469, 520}}});
  }

  void AddRun(int program, const char* name, int64_t nominal_g, bool accumulation, int64_t started_ms,
              std::vector<std::pair<char, std::vector<int64_t>>> lanes) {
    RunRow run{0, program, name, started_ms, started_ms + 500, nominal_g, nominal_g, accumulation};
    const auto id = store_->StartRun(run);
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(store_->EndRun(*id, started_ms + 500));
    for (const auto& [lane, weights] : lanes) {
      RunStatistics statistics;
      for (const int64_t weight : weights) {
        statistics.AddWeighed(weight, LimitsFor(nominal_g), started_ms);
        ASSERT_TRUE(store_->InsertPack(started_ms, lane, program, *id, weight, nominal_g));
      }
      ASSERT_TRUE(store_->SaveLaneStatistics(*id, lane, statistics));
    }
  }

  test_support::TempDir dir_;
  std::unique_ptr<ProductionStore> store_;
};

TEST_F(ReportTest, AProgramsRunsAddUpWithTheirVerdicts) {
  RunFilter filter;
  filter.program = 4;
  const ProductionReport report = BuildReport(*store_, filter, "program 05");
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_EQ(report.runs[0].run.started_ms, 1000);  // oldest first
  // First run: 502 506 510 498 484, mean 500, one below T1 (485 g) of five.
  const ReportRun& first = report.runs[0];
  EXPECT_EQ(first.statistics.weighed, 5);
  EXPECT_DOUBLE_EQ(first.statistics.mean_g, 500.0);
  EXPECT_EQ(first.tne_tenths, 150);
  EXPECT_TRUE(first.verdicts.mean_ok);
  EXPECT_FALSE(first.verdicts.t1_ok);
  EXPECT_TRUE(first.verdicts.t2_ok);
  // Second run: 469 is below T2 (470 g).
  EXPECT_FALSE(report.runs[1].verdicts.t2_ok);
  // Together: seven packs, 3489 g, 2 below T1, 1 below T2.
  EXPECT_EQ(report.total.weighed, 7);
  EXPECT_NEAR(report.total.mean_g, 3489.0 / 7.0, 1e-9);
  EXPECT_EQ(report.total.below_t1, 2);
  EXPECT_EQ(report.total.below_t2, 1);
  EXPECT_EQ(report.common_nominal_g, 500);
  EXPECT_TRUE(report.verdicts.applicable);
  EXPECT_FALSE(report.verdicts.t2_ok);
}

TEST_F(ReportTest, AccumulationRunsGetNoVerdict) {
  const ProductionReport all = BuildReport(*store_, RunFilter{}, "all");
  ASSERT_EQ(all.runs.size(), 3u);
  EXPECT_FALSE(all.runs[1].verdicts.applicable);
  EXPECT_FALSE(all.verdicts.applicable);
  EXPECT_FALSE(all.common_nominal_g.has_value());
  EXPECT_NE(ReportText(all).find("(accumulation: no prepackages)"), std::string::npos);
  EXPECT_TRUE(all.mixed);
  EXPECT_NE(ReportHtml(all).find("No verdict over the total"), std::string::npos);
}

TEST_F(ReportTest, ARunOrATimeSpanChoosesTheRuns) {
  RunFilter one;
  one.run_id = 2;
  EXPECT_EQ(BuildReport(*store_, one, "").runs.size(), 1u);
  RunFilter span;
  span.from_ms = 1500;
  span.to_ms = 3000;
  const ProductionReport report = BuildReport(*store_, span, "");
  ASSERT_EQ(report.runs.size(), 1u);
  EXPECT_EQ(report.runs[0].run.program, 6);
}

TEST_F(ReportTest, FormatsCarryTheFiguresAndTheVerdicts) {
  RunFilter filter;
  filter.program = 4;
  const ProductionReport report = BuildReport(*store_, filter, "program 05");
  const std::string text = ReportText(report);
  EXPECT_NE(text.find("Run 1  program 05 \"Kaas\""), std::string::npos) << text;
  EXPECT_NE(text.find("nominal 500 g  TNE 15.0 g  T1 485.0 g  T2 470.0 g"), std::string::npos) << text;
  EXPECT_NE(text.find("verdicts: mean >= nominal OK, at most 2.5 % below T1 FAILED, none below T2 OK"),
            std::string::npos)
      << text;

  const std::string csv = ReportCsv(report);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);  // head, two runs, the program's batch, total
  EXPECT_NE(csv.find("\n1,05,Kaas,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",500,15.0,0,5,5,500.000,10.000,484,510,0.0,0.000,1,20.000,0,OK,FAILED,OK,0\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\ntotal,"), std::string::npos);

  const std::string html = ReportHtml(report);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // Together the two runs fail all three checks: mean 3489 / 7 = 498.43 g.
  EXPECT_NE(html.find("mean 498.43 g"), std::string::npos);
  EXPECT_EQ(html.find("class=\"pass\""), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("nominal 500.0 g"), std::string::npos);
  EXPECT_NE(html.find("T1 485.0 g"), std::string::npos);
  EXPECT_NE(html.find("T2 470.0 g"), std::string::npos);
  EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg"));  // nothing fetched
  // The first run alone: its mean passes, its share below T1 fails.
  RunFilter first;
  first.run_id = 1;
  const std::string one = ReportHtml(BuildReport(*store_, first, "run 1"));
  EXPECT_NE(one.find("mean 500.00 g, give-away 0 g (0.00 %)</td><td class=\"pass\">OK</td></tr>"), std::string::npos)
      << one;
  EXPECT_NE(one.find("1 of 5 (20.00 %)</td><td class=\"fail\">FAILED</td></tr>"), std::string::npos) << one;
}

// A run of a program: the weights of its lanes (weight, how many) and the
// packs counted on each without a weight.
struct LanePacks {
  std::vector<std::pair<int64_t, int64_t>> weights;
  int64_t without_weight = 0;
};

ReportRun RunOf(int64_t id, int program, const char* name, int64_t nominal_g, bool accumulation, const LanePacks& a,
                const LanePacks& b = {}) {
  ReportRun row;
  row.run = RunRow{id, program, name, id * 1000, id * 1000 + 500, nominal_g, nominal_g, accumulation};
  const auto fill = [&](RunStatistics& lane, const LanePacks& packs) {
    for (const auto& [weight, count] : packs.weights)
      for (int64_t i = 0; i < count; ++i) lane.AddWeighed(weight, LimitsFor(nominal_g), id * 1000);
    lane.AddWithoutWeight(packs.without_weight, id * 1000 + 1);
  };
  fill(row.lane_a, a);
  fill(row.lane_b, b);
  return row;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The line of the text report that starts with `head` after `from`.
std::string LineAfter(const std::string& text, const std::string& from, const std::string& head) {
  const std::size_t start = text.find(head, text.find(from));
  if (start == std::string::npos) return "";
  return text.substr(start, text.find('\n', start) - start);
}

TEST(ReportFigures, HandWorkedRunsWithEmptyLanesAccumulationAMixAndTooFewWeighed) {
  std::vector<ReportRun> runs;
  // Nominal 500 g: TNE 15 g, T1 485 g, T2 470 g. 502 498 506 484 510: sum
  // 2500, mean 500, squares of the deviations 4 + 4 + 36 + 256 + 100 = 400,
  // s.d. sqrt(400 / 4) = 10; 484 below T1: 1 of 5 = 20 %. Lane B packed
  // nothing.
  runs.push_back(RunOf(1, 4, "Kaas", 500, false, {{{502, 1}, {498, 1}, {506, 1}, {484, 1}, {510, 1}}}));
  runs.push_back(RunOf(2, 4, "Kaas", 500, false, {}));  // a run without packs
  // Accumulation: 25100 and 24900 g, mean 25000, s.d. sqrt(2 x 100^2) = 141.421.
  runs.push_back(RunOf(3, 6, "Zand", 25000, true, {{{25100, 1}, {24900, 1}}}));
  // 15 kg, above the directive's table: TNE 150 g (OIML R 87), T1 14850 g.
  // 15010 and 14990: mean 15000, s.d. sqrt(2 x 10^2) = 14.142.
  runs.push_back(RunOf(4, 5, "Noten", 15000, false, {{{15010, 1}}}, {{{14990, 1}}}));
  // 368 packs counted, 2 of them weighed (503 g each): give-away 6 g of
  // 1000 g, 0.6 %.
  runs.push_back(RunOf(5, 4, "Kaas", 500, false, {{{503, 2}}, 300}, {{}, 66}));
  const ProductionReport report = BuildReport(runs, "hand-worked");

  const std::string csv = ReportCsv(report);
  const std::string expected_runs[] = {
      ",500,15.0,0,5,5,500.000,10.000,484,510,0.0,0.000,1,20.000,0,OK,FAILED,OK,0\n",
      ",500,15.0,0,0,0,,,,,,,,,,,,,0\n",
      ",,,1,2,2,25000.000,141.421,24900,25100,,,,,,,,,0\n",
      ",15000,150.0,0,2,2,15000.000,14.142,14990,15010,0.0,0.000,0,0.000,0,OK,OK,OK,0\n",
      ",500,15.0,0,368,2,503.000,0.000,503,503,6.0,0.600,0,0.000,0,incomplete: 2 of 368 weighed,"
      "incomplete: 2 of 368 weighed,incomplete: 2 of 368 weighed,366\n",
      // Program 05 at 500 g, runs 1, 2 and 5 together: 7 of 373 weighed.
      "program,05,,,,500,15.0,0,373,7,",
      // The total mixes programs, nominals and an accumulation run: no
      // limits, no verdicts.
      "\ntotal,,,,,,,,377,11,",
  };
  std::size_t at = 0;
  for (const std::string& expected : expected_runs) {
    const std::size_t found = csv.find(expected, at);
    ASSERT_NE(found, std::string::npos) << expected << "\nin\n" << csv;
    at = found + 1;
  }
  EXPECT_NE(csv.find(",incomplete: 7 of 373 weighed,incomplete: 7 of 373 weighed,incomplete: 7 of 373 weighed,366\n"),
            std::string::npos)
      << csv;
  const std::string total = csv.substr(csv.find("\ntotal,") + 1);
  // Give-away, limits and verdicts empty; 366 packs without weight.
  EXPECT_EQ(total.substr(total.size() - 13), ",,,,,,,,,366\n") << total;

  EXPECT_TRUE(report.mixed);
  EXPECT_FALSE(report.verdicts.applicable);
  ASSERT_EQ(report.batches.size(), 2u);
  EXPECT_TRUE(report.batches[0].verdicts.incomplete);
  EXPECT_EQ(report.batches[0].runs, 3);
  EXPECT_TRUE(report.batches[1].verdicts.AllOk());

  const std::string text = ReportText(report);
  // Empty lanes and runs: counts, and no other figure.
  const std::vector<std::string> empty_lane = {"B", "0", "0", "0", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
  EXPECT_EQ(Words(LineAfter(text, "Run 1 ", "  B ")), empty_lane) << text;
  std::vector<std::string> empty_run = empty_lane;
  empty_run[0] = "both";
  EXPECT_EQ(Words(LineAfter(text, "Run 2 ", "  both ")), empty_run) << text;
  EXPECT_EQ(LineAfter(text, "Run 2 ", "  verdicts"), "  verdicts: none (no packs)");
  // Accumulation: no nominal, TNE, limits or verdicts.
  EXPECT_EQ(LineAfter(text, "Run 3 ", "  no nominal"), "  no nominal quantity, TNE or limits");
  EXPECT_EQ(Words(LineAfter(text, "Run 3 ", "  both ")),
            (std::vector<std::string>{"both", "2", "2", "0", "25000.00", "141.42", "24900", "25100", "-", "-", "-",
                                      "-", "-"}));
  EXPECT_EQ(LineAfter(text, "Run 3 ", "  verdicts"), "  verdicts: none (accumulation: no prepackages)");
  EXPECT_EQ(LineAfter(text, "Run 4 ", "  nominal"), "  nominal 15000 g  TNE 150.0 g  T1 14850.0 g  T2 14700.0 g");
  EXPECT_NE(text.find("Note: nominal 15000 g is above the directive's table (up to 10 kg): TNE after OIML R 87"),
            std::string::npos)
      << text;
  EXPECT_EQ(LineAfter(text, "Run 5 ", "  verdicts"),
            "  verdicts: incomplete: 2 of 368 weighed (verdicts need at least 9 in 10 of the counted packs weighed)");
  EXPECT_EQ(Words(LineAfter(text, "Run 5 ", "  both ")),
            (std::vector<std::string>{"both", "368", "2", "366", "503.00", "0.00", "503", "503", "6", "0.60", "0",
                                      "0.00", "0"}));
  EXPECT_NE(text.find("Program 05 at nominal 500 g: 3 runs together"), std::string::npos) << text;
  EXPECT_NE(text.find("verdicts: none over the total: it mixes programs or nominal quantities"), std::string::npos);
  EXPECT_EQ(text.find("TNE 1250"), std::string::npos);  // no limits of the accumulation run's 25 kg

  const std::string html = ReportHtml(report);
  EXPECT_NE(html.find("No verdict over the total"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"fail\">FAILED: T1</td>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"none\">incomplete: 2 of 368 weighed</td>"), std::string::npos);
}

TEST(ReportFigures, EveryFailedVerdictIsNamedAndTotalsAreJudgedOnlyAsOneBatch) {
  // 500 g: 460 is below T2 and T1, and the mean 480 is short: all three fail.
  const ProductionReport failing =
      BuildReport({RunOf(1, 4, "Kaas", 500, false, {{{500, 1}, {460, 1}}})}, "one run");
  EXPECT_FALSE(failing.mixed);
  EXPECT_NE(ReportHtml(failing).find("<td class=\"fail\">FAILED: mean, T1, T2</td>"), std::string::npos);
  EXPECT_NE(ReportText(failing).find(
                "verdicts: mean >= nominal FAILED, at most 2.5 % below T1 FAILED, none below T2 FAILED"),
            std::string::npos);

  struct Mix {
    const char* what;
    std::vector<ReportRun> runs;
    bool mixed;
  };
  const Mix mixes[] = {
      {"one program, one nominal", {RunOf(1, 4, "Kaas", 500, false, {{{500, 2}}}),
                                    RunOf(2, 4, "Kaas", 500, false, {{{501, 2}}})}, false},
      {"one program, two nominals", {RunOf(1, 4, "Kaas", 500, false, {{{500, 2}}}),
                                     RunOf(2, 4, "Kaas", 495, false, {{{501, 2}}})}, true},
      {"two programs, one nominal", {RunOf(1, 4, "Kaas", 500, false, {{{500, 2}}}),
                                     RunOf(2, 5, "Noten", 500, false, {{{501, 2}}})}, true},
  };
  for (const Mix& mix : mixes) {
    const ProductionReport report = BuildReport(mix.runs, mix.what);
    EXPECT_EQ(report.mixed, mix.mixed) << mix.what;
    EXPECT_EQ(report.verdicts.applicable, !mix.mixed) << mix.what;
    EXPECT_EQ(ReportText(report).find("none over the total") != std::string::npos, mix.mixed) << mix.what;
  }
}

TEST(ReportFigures, NominalsBelowTheDirectivesTableAreNamed) {
  // 3 g: 9 % of 3 g = 0.27 g, rounded up to 0.3 g.
  const std::string text = ReportText(BuildReport({RunOf(1, 0, "Zout", 3, false, {{{3, 1}}})}, "small"));
  EXPECT_NE(text.find("nominal 3 g  TNE 0.3 g  T1 2.7 g  T2 2.4 g"), std::string::npos) << text;
  EXPECT_NE(text.find("Note: nominal 3 g is below the directive's table (from 5 g): TNE 9 % of the nominal"),
            std::string::npos)
      << text;
  EXPECT_EQ(ReportText(BuildReport({RunOf(1, 0, "Kaas", 500, false, {{{500, 1}}})}, "")).find("Note:"),
            std::string::npos);
}

// A name as a record written before its texts were converted may hold it:
// a formula, an escape sequence that colours a terminal, a raw code page
// byte that is no UTF-8.
TEST(ReportTexts, ANameFromTheRecordIsNeverAFormulaAControlSequenceOrBadUtf8) {
  const std::string hostile = "=1+2\x1B[31mRED \x89";
  std::vector<ReportRun> runs;
  runs.push_back(RunOf(1, 4, hostile.c_str(), 500, false, {{{500, 1}}}));
  const ProductionReport report = BuildReport(runs, "hostile");
  for (const std::string& output : {ReportText(report), ReportCsv(report), ReportHtml(report)}) {
    EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;
    EXPECT_EQ(output.find('\x89'), std::string::npos) << output;
    EXPECT_NE(output.find("\\x1B[31mRED \xEF\xBF\xBD"), std::string::npos) << output;
  }
  EXPECT_NE(ReportCsv(report).find(",'=1+2\\x1B"), std::string::npos) << ReportCsv(report);

  // In the audit trail's CSV a value that is a plain number stays one.
  const std::vector<AuditEntry> entries = {
      {1, 1000, "operator", "program saved", "@SUM(A1)", {{"+cmd", "-5", "=HYPERLINK(\"x\")"}}, "", "ab"}};
  const std::string audit = AuditCsv(entries, ReportLanguage::English);
  EXPECT_NE(audit.find(",'@SUM(A1),'+cmd,-5,\"'=HYPERLINK(\"\"x\"\")\",ab\n"), std::string::npos) << audit;
}

TEST_F(ReportTest, AReportNeedsNoPacks) {
  const std::string before = ReportCsv(BuildReport(*store_, RunFilter{}, "all"));
  ASSERT_TRUE(store_->Database().Execute("DROP TABLE packs"));
  EXPECT_EQ(ReportCsv(BuildReport(*store_, RunFilter{}, "all")), before);
}

}  // namespace
}  // namespace record
