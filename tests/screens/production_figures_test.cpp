// The "Productie" screen's figures: cells, the chart's classes and marks, the
// list of runs and the give-away per hour.
#include "screens/production_figures.h"

#include <gtest/gtest.h>

#include <vector>

#include "record/tolerable_negative_error.h"

namespace screens {
namespace {

record::RunStatistics RunOf(const std::vector<int64_t>& weights, int64_t nominal_g, int64_t first_ms = 0,
                            int64_t step_ms = 1000) {
  record::RunStatistics statistics;
  int64_t time_ms = first_ms;
  for (const int64_t weight : weights) {
    statistics.AddWeighed(weight, record::LimitsFor(nominal_g), time_ms);
    time_ms += step_ms;
  }
  return statistics;
}

TEST(ProductionFigures, CellsOfEveryRow) {
  // 502 498 506 484 510 around 500 g: mean 500, s.d. 10, one below T1.
  const record::RunStatistics run = RunOf({502, 498, 506, 484, 510}, 500);
  const std::pair<FigureRow, const char*> cells[] = {
      {FigureRow::Packs, "      5"},   {FigureRow::Weighed, "      5"}, {FigureRow::Mean, "  500,0"},
      {FigureRow::Deviation, "  10,00"}, {FigureRow::Min, "    484"},   {FigureRow::Max, "    510"},
      {FigureRow::BelowT1, "      1"}, {FigureRow::BelowT2, "      0"}, {FigureRow::GiveAway, "      0"},
  };
  for (const auto& [row, text] : cells) EXPECT_EQ(FigureText(run, row, ','), text) << static_cast<int>(row);
  EXPECT_EQ(FigureText(run, FigureRow::WithoutWeight, ','), "      0");
  // A lane without weighed packs: its counts, and "-" for every figure of
  // weights; an accumulation run: no limits or give-away.
  record::RunStatistics empty;
  empty.AddWithoutWeight(3, 0);
  for (const FigureRow row : {FigureRow::Mean, FigureRow::Deviation, FigureRow::Min, FigureRow::Max,
                              FigureRow::BelowT1, FigureRow::BelowT2, FigureRow::GiveAway})
    EXPECT_EQ(FigureText(empty, row, ','), "      -") << static_cast<int>(row);
  EXPECT_EQ(FigureText(empty, FigureRow::Packs, ','), "      3");
  EXPECT_EQ(FigureText(empty, FigureRow::WithoutWeight, ','), "      3");
  for (const FigureRow row : {FigureRow::BelowT1, FigureRow::BelowT2, FigureRow::GiveAway})
    EXPECT_EQ(FigureText(run, row, ',', false), "      -") << static_cast<int>(row);
  EXPECT_EQ(FigureText(run, FigureRow::Mean, ',', false), "  500,0");
  EXPECT_EQ(TenthsText(150, ','), "15,0");
  EXPECT_EQ(TenthsText(-7, '.'), "-0.7");
}

TEST(ProductionFigures, TheChartSpansTheLimitsAndCountsOutsidersAtItsEdges) {
  // Nominal 500 g, TNE 15 g: 462.5 .. 537.5 g, 76 g over 44 classes of 2 g.
  const int64_t tne = record::TolerableNegativeErrorTenths(500);
  const std::map<int64_t, int64_t> histogram = {{400, 3}, {500, 5}, {501, 2}, {600, 1}};
  const ChartScale scale = ScaleFor(histogram, 500, tne, 44);
  EXPECT_EQ(scale.class_g, 2);
  EXPECT_LE(scale.first_g, 470 - 8);
  EXPECT_GE(scale.first_g + scale.class_g * scale.bars, 538);
  const std::vector<int64_t> counts = ClassCounts(histogram, scale);
  EXPECT_EQ(counts.front(), 3);  // 400 g, far below
  EXPECT_EQ(counts.back(), 1);   // 600 g, far above
  EXPECT_EQ(counts[static_cast<std::size_t>((500 - scale.first_g) / 2)], 7);  // 500 and 501
  // The marks lie in order across the chart, the nominal in the middle.
  const double t2 = ChartPosition(470.0, scale);
  const double t1 = ChartPosition(485.0, scale);
  const double nominal = ChartPosition(500.0, scale);
  EXPECT_LT(t2, t1);
  EXPECT_LT(t1, nominal);
  EXPECT_NEAR(nominal, 0.5, 0.03);
  // Without a nominal the chart spans the packs.
  const ChartScale plain = ScaleFor({{20, 1}, {63, 1}}, 0, 0, 44);
  EXPECT_EQ(plain.class_g, 1);
  EXPECT_LE(plain.first_g, 20);
  EXPECT_GE(plain.first_g + plain.bars, 64);
}

TEST(ProductionFigures, ARunLineNamesEveryFailedVerdict) {
  record::RunSummary summary{{12, 4, "Kaas", 0, std::nullopt, 500, 500, false}, RunOf({500, 502}, 500)};
  const auto ending = [&] {
    const std::string line = RunLine(summary, ',');
    return line.substr(line.find('%') + 2);
  };
  EXPECT_NE(RunLine(summary, ',').find("   12 05 Kaas"), std::string::npos) << RunLine(summary, ',');
  EXPECT_EQ(ending(), "OK");
  // 500 g: T1 485 g, T2 470 g.
  const std::pair<std::vector<int64_t>, const char*> runs[] = {
      {{501, 499, 500, 469, 531}, "T1 T2"},  // one below T2 of five: also 20 % below T1
      {{500, 499}, "gem"},                   // one gram short
      {{500, 460}, "gem T1 T2"},
      {{516, 484, 501}, "T1"},                // 16 - 16 + 1 = 1 g over: the mean passes
  };
  for (const auto& [weights, verdicts] : runs) {
    summary.statistics = RunOf(weights, 500);
    EXPECT_EQ(ending(), verdicts) << RunLine(summary, ',');
  }
  // Too few of the counted packs weighed: how many of how many.
  summary.statistics = RunOf({500, 502}, 500);
  summary.statistics.AddWithoutWeight(366, 0);
  EXPECT_EQ(ending(), "2/368");
  summary.run.accumulation = true;
  EXPECT_EQ(RunLine(summary, ',').back(), '-');
  // No packs: no mean, no give-away, no verdict.
  summary = record::RunSummary{{13, 4, "Kaas", 0, std::nullopt, 500, 500, false}, {}};
  EXPECT_NE(RunLine(summary, ',').find("      0       -       - -"), std::string::npos) << RunLine(summary, ',');
}

TEST(ProductionFigures, GiveAwayPerHour) {
  // 4 g over on each of three packs a minute apart: 12 g in 2 minutes, 360 g
  // an hour.
  EXPECT_EQ(GiveAwayPerHourG(RunOf({504, 504, 504}, 500, 0, 60'000)), 360.0);
  // Under a minute of packs tells no rate.
  EXPECT_FALSE(GiveAwayPerHourG(RunOf({504, 504, 504}, 500, 0, 29'000)).has_value());
  EXPECT_FALSE(GiveAwayPerHourG(RunOf({504}, 500)).has_value());
}

}  // namespace
}  // namespace screens
