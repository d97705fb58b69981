// Run statistics against values worked out by hand for small runs, merging
// lanes and runs, the verdicts and the stored histogram.
#include "record/run_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace record {
namespace {

RunStatistics RunOf(const std::vector<int64_t>& weights, int64_t nominal_g) {
  RunStatistics statistics;
  const PackLimits limits = LimitsFor(nominal_g);
  int64_t time_ms = 1000;
  for (const int64_t weight : weights) statistics.AddWeighed(weight, limits, time_ms += 500);
  return statistics;
}

TEST(RunStatistics, SmallRunWorkedOutByHand) {
  // Nominal 500 g: TNE 15 g, T1 485 g, T2 470 g.
  // Weights 502, 498, 506, 484, 510: sum 2500, mean 500.0;
  // deviations 2, -2, 6, -16, 10; squares 4 + 4 + 36 + 256 + 100 = 400;
  // sample variance 400 / 4 = 100, s.d. 10.0.
  const RunStatistics run = RunOf({502, 498, 506, 484, 510}, 500);
  EXPECT_EQ(run.packs, 5);
  EXPECT_EQ(run.weighed, 5);
  EXPECT_DOUBLE_EQ(run.mean_g, 500.0);
  EXPECT_NEAR(run.StandardDeviationG(), 10.0, 1e-9);
  EXPECT_EQ(run.min_g, 484);
  EXPECT_EQ(run.max_g, 510);
  EXPECT_EQ(run.below_t1, 1);  // 484 < 485
  EXPECT_EQ(run.below_t2, 0);
  EXPECT_EQ(run.excess_g, 0);
  EXPECT_DOUBLE_EQ(run.GiveAwayPercent(), 0.0);
  EXPECT_DOUBLE_EQ(run.ShareBelowT1Percent(), 20.0);
  EXPECT_EQ(run.histogram.at(484), 1);
  EXPECT_EQ(run.histogram.size(), 5u);
  EXPECT_EQ(run.first_ms, 1500);
  EXPECT_EQ(run.last_ms, 3500);
}

TEST(RunStatistics, GiveAwayAndLimitsExactlyAtTheEdges) {
  // Nominal 250 g: TNE 9 g, T1 241 g, T2 232 g. A pack of exactly T1 or T2
  // is not below it.
  const RunStatistics run = RunOf({241, 232, 231, 260, 266}, 250);
  EXPECT_EQ(run.below_t1, 2);  // 232 and 231
  EXPECT_EQ(run.below_t2, 1);  // 231
  // (241 + 232 + 231 + 260 + 266) - 5 x 250 = 1230 - 1250 = -20 g
  EXPECT_EQ(run.excess_g, -20);
  EXPECT_DOUBLE_EQ(run.GiveAwayPercent(), -20.0 / 1250.0 * 100.0);
  EXPECT_DOUBLE_EQ(run.mean_g, 246.0);
}

TEST(RunStatistics, PacksWithoutWeightCountButDoNotWeigh) {
  RunStatistics run = RunOf({100, 104}, 100);
  run.AddWithoutWeight(3, 9000);
  EXPECT_EQ(run.packs, 5);
  EXPECT_EQ(run.weighed, 2);
  EXPECT_DOUBLE_EQ(run.mean_g, 102.0);
  EXPECT_EQ(run.last_ms, 9000);
}

TEST(RunStatistics, MergingLanesGivesTheStatisticsOfAllPacks) {
  const std::vector<int64_t> lane_a = {502, 498, 506};
  const std::vector<int64_t> lane_b = {484, 510, 495, 501};
  RunStatistics merged = RunOf(lane_a, 500);
  merged.Merge(RunOf(lane_b, 500));
  std::vector<int64_t> all = lane_a;
  all.insert(all.end(), lane_b.begin(), lane_b.end());
  const RunStatistics direct = RunOf(all, 500);
  EXPECT_EQ(merged.weighed, direct.weighed);
  EXPECT_NEAR(merged.mean_g, direct.mean_g, 1e-9);
  EXPECT_NEAR(merged.StandardDeviationG(), direct.StandardDeviationG(), 1e-9);
  EXPECT_EQ(merged.min_g, 484);
  EXPECT_EQ(merged.max_g, 510);
  EXPECT_EQ(merged.below_t1, direct.below_t1);
  EXPECT_EQ(merged.histogram, direct.histogram);
  RunStatistics into_empty;
  into_empty.Merge(direct);
  EXPECT_EQ(into_empty, direct);
}

// A run: packs of given weights (weight, how many), and packs counted
// without a weight.
struct RunCase {
  const char* what;
  int64_t nominal_g;
  std::vector<std::pair<int64_t, int64_t>> weights;
  int64_t without_weight;
  bool accumulation;
  // Worked out by hand.
  int64_t excess_g;
  bool applicable;
  bool incomplete;
  bool mean_ok;
  bool t1_ok;
  bool t2_ok;
};

TEST(RunStatistics, VerdictsOfHandWorkedRuns) {
  // Nominal 500 g: TNE 15 g, T1 485 g, T2 470 g. Nominal 100 g: TNE 4.5 g,
  // T1 95.5 g, T2 91 g.
  const RunCase cases[] = {
      {"mean exactly the nominal", 500, {{500, 3}}, 0, false, 0, true, false, true, true, true},
      // sum(w - Qn) = 1098 x 1 - 1099 x 1 = -1 g over 2197 packs: mean
      // 499.9995 g, short, though it rounds to 500.00.
      {"2197 packs, one gram short in all", 500, {{501, 1098}, {499, 1099}}, 0, false, -1, true, false, false, true,
       true},
      {"one gram short in a small run", 100, {{99, 1}, {100, 2}}, 0, false, -1, true, false, false, true, true},
      // 1 of 40 below T1 is 2.5 %: allowed; 2 of 40 is 5 %.
      {"2.5 % below T1", 100, {{101, 39}, {95, 1}}, 0, false, 34, true, false, true, true, true},
      {"5 % below T1", 100, {{101, 38}, {95, 2}}, 0, false, 28, true, false, true, false, true},
      // 91 is T2 itself: not below it; 90 is.
      {"at T2, not below", 100, {{91, 1}, {109, 99}}, 0, false, 882, true, false, true, true, true},
      {"one below T2", 100, {{120, 1}, {90, 1}, {110, 1}}, 0, false, 20, true, false, true, false, false},
      // 9 of 10 counted packs weighed is enough; 8 of 9 is not.
      {"9 of 10 weighed", 100, {{100, 9}}, 1, false, 0, true, false, true, true, true},
      {"8 of 9 weighed", 100, {{100, 8}}, 1, false, 0, false, true, false, false, false},
      {"2 of 368 weighed", 500, {{503, 2}}, 366, false, 6, false, true, false, false, false},
      {"counted, none weighed", 500, {}, 5, false, 0, false, true, false, false, false},
      {"accumulation", 100, {{120, 1}, {90, 1}}, 0, true, 10, false, false, false, false, false},
      {"no packs", 100, {}, 0, false, 0, false, false, false, false, false},
  };
  for (const RunCase& c : cases) {
    RunStatistics run;
    for (const auto& [weight, count] : c.weights)
      for (int64_t i = 0; i < count; ++i) run.AddWeighed(weight, LimitsFor(c.nominal_g), 1000);
    run.AddWithoutWeight(c.without_weight, 2000);
    const Verdicts v = Judge(run, c.accumulation);
    EXPECT_EQ(run.excess_g, c.excess_g) << c.what;
    EXPECT_EQ(v.applicable, c.applicable) << c.what;
    EXPECT_EQ(v.incomplete, c.incomplete) << c.what;
    EXPECT_EQ(v.mean_ok, c.mean_ok) << c.what;
    EXPECT_EQ(v.t1_ok, c.t1_ok) << c.what;
    EXPECT_EQ(v.t2_ok, c.t2_ok) << c.what;
    EXPECT_EQ(v.weighed, run.weighed) << c.what;
    EXPECT_EQ(v.packs, run.weighed + c.without_weight) << c.what;
  }
}

TEST(RunStatistics, TheShortRunsMeanIsBelowTheNominal) {
  RunStatistics run;
  for (int i = 0; i < 1098; ++i) run.AddWeighed(501, LimitsFor(500), 0);
  for (int i = 0; i < 1099; ++i) run.AddWeighed(499, LimitsFor(500), 0);
  // 1 098 499 g over 2197 packs: 499.99954... g.
  EXPECT_NEAR(run.mean_g, 1098499.0 / 2197.0, 1e-9);
  EXPECT_LT(run.mean_g, 500.0);
  EXPECT_EQ(run.nominal_sum_g, 2197 * 500);
}

TEST(RunStatistics, HistogramStoresAndReadsBack) {
  const std::map<int64_t, int64_t> histogram = {{-3, 1}, {499, 7}, {500, 5'000'000'000}, {2'000'000, 2}};
  const auto bytes = EncodeHistogram(histogram);
  EXPECT_EQ(bytes.size(), 48u);
  EXPECT_EQ(DecodeHistogram(bytes), histogram);
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(DecodeHistogram(cut).has_value());
}

TEST(RunStatistics, AccumulationWeightsInGrams) {
  EXPECT_EQ(WeightInGrams(500, false), 500);
  EXPECT_EQ(WeightInGrams(32, true), 1000);
  EXPECT_EQ(WeightInGrams(1, true), 31);  // 31.25 g
  EXPECT_EQ(WeightInGrams(3200, true), 100000);
}

}  // namespace
}  // namespace record
