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
  EXPECT_DOUBLE_EQ(run.excess_g, 0.0);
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
  EXPECT_DOUBLE_EQ(run.excess_g, -20.0);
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

TEST(RunStatistics, VerdictsOfTheThreeChecks) {
  struct Case {
    std::vector<int64_t> weights;
    int64_t nominal_g;
    bool accumulation;
    Verdicts expected;
  };
  // Nominal 100 g: TNE 4.5 g, T1 95.5 g, T2 91.0 g.
  std::vector<int64_t> forty_good(39, 101);
  std::vector<int64_t> one_in_forty = forty_good;
  one_in_forty.push_back(95);  // 1 of 40 = 2.5 %: allowed
  std::vector<int64_t> two_in_forty = one_in_forty;
  two_in_forty.back() = 95;
  two_in_forty.front() = 95;  // 2 of 40 = 5 %
  const Case cases[] = {
      {{100, 100, 100}, 100, false, {true, true, true, true}},
      {{99, 100, 100}, 100, false, {true, false, true, true}},
      {one_in_forty, 100, false, {true, true, true, true}},
      {two_in_forty, 100, false, {true, true, false, true}},
      {{120, 90, 110}, 100, false, {true, true, false, false}},
      {{120, 90, 110}, 100, true, {false, false, false, false}},
      {{}, 100, false, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    const Verdicts v = Judge(RunOf(c.weights, c.nominal_g), c.accumulation);
    EXPECT_EQ(v.applicable, c.expected.applicable) << c.weights.size() << " packs";
    EXPECT_EQ(v.mean_ok, c.expected.mean_ok) << c.weights.size() << " packs";
    EXPECT_EQ(v.t1_ok, c.expected.t1_ok) << c.weights.size() << " packs";
    EXPECT_EQ(v.t2_ok, c.expected.t2_ok) << c.weights.size() << " packs";
  }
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
