// zelo-report's HTML page as a person sees it: rendered by headless
// Chromium into a picture, with the histogram's bars, the marks of the
// nominal quantity, T1 and T2, and the verdicts in green and red.
#include <gtest/gtest.h>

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

// One run of program 05 around 500 g: its mean passes, a pack at 465 g
// fails T2 (470 g) and, one in twenty, the share below T1.
void WriteRun(const std::string& path) {
  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Write, error);
  ASSERT_NE(store, nullptr) << error;
  record::RunRow run{0, 4, "Kaas 500", 1'700'000'000'000, 1'700'000'600'000, 500, 500, false};
  const auto id = store->StartRun(run);
  ASSERT_TRUE(id.has_value());
  record::RunStatistics lanes[2];
  const std::vector<int64_t> weights = {503, 505, 501, 506, 504, 502, 503, 507, 465, 504,
                                        503, 502, 505, 506, 501, 503, 504, 502, 508, 503};
  for (std::size_t i = 0; i < weights.size(); ++i)
    lanes[i % 2].AddWeighed(weights[i], record::LimitsFor(500), run.started_ms + 1000 * static_cast<int64_t>(i));
  ASSERT_TRUE(store->SaveLaneStatistics(*id, 'A', lanes[0]));
  ASSERT_TRUE(store->SaveLaneStatistics(*id, 'B', lanes[1]));
}

int Count(const ScreenPicture& picture, const Colour& colour) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) == colour) ++count;
  return count;
}

TEST(ReportRenderE2E, ChromiumDrawsTheHistogramMarksAndVerdicts) {
  test_support::TempDir dir;
  WriteRun(dir.file("production.db"));
  const std::string html = dir.file("report.html");
  const pid_t report = test_support::StartProgram(
      {ZELO_REPORT_BINARY, "--db", dir.file("production.db"), "--format", "html", "--output", html}, {},
      dir.file("report.out"), dir.file("report.err"));
  ASSERT_EQ(test_support::WaitForExit(report, 20000), 0) << test_support::ReadFileText(dir.file("report.err"));

  const std::string png = dir.file("report.png");
  const pid_t chromium = test_support::StartProgram(
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--window-size=900,1000",
       "--user-data-dir=" + dir.file("chromium"), "--screenshot=" + png, "file://" + html},
      {{"HOME", dir.path()}}, dir.file("chromium.out"), dir.file("chromium.out"));
  ASSERT_EQ(test_support::WaitForExit(chromium, 120000), 0) << test_support::ReadFileText(dir.file("chromium.out"));

  const ScreenPicture picture = ReadScreenPicture(png);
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

}  // namespace
}  // namespace e2e
