// zelo-report's HTML page as a person sees it: rendered by headless
// Chromium into a picture, with the histogram's bars, the marks of the
// nominal quantity, T1 and T2, and the verdicts in green and red.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "record/production_store.h"
#include "screen_picture.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

constexpr Colour kBar{0x4a, 0x6f, 0xa5};
constexpr Colour kPassGreen{0x2d, 0xa4, 0x4e};
constexpr Colour kFailRed{0xcf, 0x22, 0x2e};
constexpr Colour kNominalGreen{0x1a, 0x7f, 0x37};
constexpr Colour kT1Yellow{0xd4, 0xa0, 0x17};

// One run of a program at `nominal_g`, its packs alternating between the
// lanes.
void WriteRun(const std::string& path, int64_t nominal_g, const std::vector<int64_t>& weights) {
  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Write, error);
  ASSERT_NE(store, nullptr) << error;
  record::RunRow run{0, 4, "Kaas", 1'700'000'000'000, 1'700'000'600'000, nominal_g, nominal_g, false};
  const auto id = store->StartRun(run);
  ASSERT_TRUE(id.has_value());
  record::RunStatistics lanes[2];
  for (std::size_t i = 0; i < weights.size(); ++i)
    lanes[i % 2].AddWeighed(weights[i], record::LimitsFor(nominal_g), run.started_ms + 1000 * static_cast<int64_t>(i));
  ASSERT_TRUE(store->SaveLaneStatistics(*id, 'A', lanes[0]));
  ASSERT_TRUE(store->SaveLaneStatistics(*id, 'B', lanes[1]));
}

// zelo-report's page of the run, drawn by headless Chromium 900 pixels wide.
ScreenPicture RenderedReport(const test_support::TempDir& dir, int64_t nominal_g, const std::vector<int64_t>& weights) {
  WriteRun(dir.file("production.db"), nominal_g, weights);
  const std::string html = dir.file("report.html");
  const pid_t report = test_support::StartProgram(
      {ZELO_REPORT_BINARY, "--db", dir.file("production.db"), "--format", "html", "--output", html}, {},
      dir.file("report.out"), dir.file("report.err"));
  EXPECT_EQ(test_support::WaitForExit(report, 20000), 0) << test_support::ReadFileText(dir.file("report.err"));

  const std::string png = dir.file("report.png");
  const pid_t chromium = test_support::StartProgram(
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--window-size=900,1000",
       "--user-data-dir=" + dir.file("chromium"), "--screenshot=" + png, "file://" + html},
      {{"HOME", dir.path()}}, dir.file("chromium.out"), dir.file("chromium.out"));
  EXPECT_EQ(test_support::WaitForExit(chromium, 120000), 0) << test_support::ReadFileText(dir.file("chromium.out"));
  return ReadScreenPicture(png);
}

int Count(const ScreenPicture& picture, const Colour& colour) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) == colour) ++count;
  return count;
}

// How far the bars reach across the picture, leftmost to rightmost pixel.
int BarsExtent(const ScreenPicture& picture) {
  int left = picture.width;
  int right = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) == kBar) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right - left;
}

// Program 05 around 500 g: its mean passes, a pack at 465 g fails T2
// (470 g) and, one in twenty, the share below T1.
TEST(ReportRenderE2E, ChromiumDrawsTheHistogramMarksAndVerdicts) {
  test_support::TempDir dir;
  const ScreenPicture picture = RenderedReport(dir, 500, {503, 505, 501, 506, 504, 502, 503, 507, 465, 504,
                                                          503, 502, 505, 506, 501, 503, 504, 502, 508, 503});
  ASSERT_TRUE(picture.ok) << picture.error;
  EXPECT_EQ(picture.width, 900);
  // The bars of the histogram, the dashed marks, and the verdict table: the
  // mean passes (green), T1 and T2 fail (red).
  EXPECT_GT(Count(picture, kBar), 500);
  EXPECT_GT(Count(picture, kNominalGreen), 20);
  EXPECT_GT(Count(picture, kT1Yellow), 20);
  EXPECT_GT(Count(picture, kPassGreen), 500);
  EXPECT_GT(Count(picture, kFailRed), 2 * 500);
}

// Every pack of 5 kg lies 1 to 8 g above the nominal, 75 g and more above
// T1 and T2: the axis fits the packs, whose bars spread over most of the
// 730-pixel plot instead of a sliver at its right edge, and T1 and T2 are
// named below it, not drawn.
TEST(ReportRenderE2E, TheAxisFitsThePacksWhenNoPackComesNearT1) {
  test_support::TempDir dir;
  const ScreenPicture picture =
      RenderedReport(dir, 5000, {5001, 5003, 5005, 5008, 5002, 5004, 5006, 5007, 5003, 5005, 5004, 5006});
  ASSERT_TRUE(picture.ok) << picture.error;
  EXPECT_GT(BarsExtent(picture), 400);
  EXPECT_GT(Count(picture, kNominalGreen), 20);
  EXPECT_EQ(Count(picture, kT1Yellow), 0);
  const std::string page = test_support::ReadFileText(dir.file("report.html"));
  EXPECT_NE(page.find("Not drawn, no pack near: T1 4925.0 g, T2 4850.0 g."), std::string::npos);
}

}  // namespace
}  // namespace e2e
