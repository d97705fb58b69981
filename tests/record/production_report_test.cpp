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
  EXPECT_NE(ReportHtml(all).find("no verdict"), std::string::npos);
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
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);  // head, two runs, total
  EXPECT_NE(csv.find("\n1,05,Kaas,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",500,15.0,0,5,5,500.000,10.000,484,510,0.0,0.000,1,20.000,0,OK,FAILED,OK\n"),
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

TEST_F(ReportTest, AReportNeedsNoPacks) {
  const std::string before = ReportCsv(BuildReport(*store_, RunFilter{}, "all"));
  ASSERT_TRUE(store_->Database().Execute("DROP TABLE packs"));
  EXPECT_EQ(ReportCsv(BuildReport(*store_, RunFilter{}, "all")), before);
}

}  // namespace
}  // namespace record
