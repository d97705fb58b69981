// Where the screen lies in a window of another size, and which screen pixel
// a point of the window falls on: whole factors, black bars, and the points
// on the bars that hit nothing.
#include "platform/screen_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// In a window by whole factors (a fraction only when the screen does not
// fit at all); on a touch panel's full screen as large as fits, by a
// fraction, the aspect kept. Centred, black bars beside.
TEST(ScreenPlacement, WholeFactorsInAWindowAndAFractionOnAPanel) {
  constexpr Scaling kWindow = Scaling::WholeFactor;
  constexpr Scaling kPanel = Scaling::Fit;
  const struct {
    Scaling scaling;
    int output_w, output_h, screen_w, screen_h;
    ScreenPlacement expected;
  } cases[] = {
      {kWindow, 640, 480, 640, 480, {0, 0, 640, 480}},
      {kWindow, 1024, 768, 640, 480, {192, 144, 640, 480}},   // 1.6 fits: factor 1
      {kWindow, 1280, 800, 640, 480, {320, 160, 640, 480}},   // bars on every side
      {kWindow, 1280, 1024, 640, 480, {0, 32, 1280, 960}},    // factor 2, bars above and below
      {kWindow, 1920, 1080, 800, 600, {560, 240, 800, 600}},  // 1.8 fits: factor 1
      {kWindow, 1600, 1200, 800, 600, {0, 0, 1600, 1200}},
      {kWindow, 400, 300, 800, 600, {0, 0, 400, 300}},        // smaller than the screen: a fraction
      {kWindow, 700, 300, 800, 600, {150, 0, 400, 300}},
      {kPanel, 1024, 768, 640, 480, {0, 0, 1024, 768}},
      {kPanel, 1280, 800, 640, 480, {107, 0, 1066, 800}},
      {kPanel, 1920, 1080, 640, 480, {240, 0, 1440, 1080}},
      {kPanel, 1920, 1080, 800, 600, {240, 0, 1440, 1080}},
      {kPanel, 1280, 1024, 640, 480, {0, 32, 1280, 960}},  // a whole factor where it fits exactly
      {kPanel, 1920, 1200, 800, 600, {160, 0, 1600, 1200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.output_w) + "x" + std::to_string(c.output_h) +
                 (c.scaling == kPanel ? " panel" : " window"));
    const ScreenPlacement placement = PlaceScreen(c.output_w, c.output_h, c.screen_w, c.screen_h, c.scaling);
    EXPECT_EQ(placement.x, c.expected.x);
    EXPECT_EQ(placement.y, c.expected.y);
    EXPECT_EQ(placement.w, c.expected.w);
    EXPECT_EQ(placement.h, c.expected.h);
  }
}

TEST(ScreenPlacement, EveryWindowPixelFallsOnTheScreenPixelItShows) {
  const struct {
    int output_w, output_h;
    double x, y;
    bool on_screen;
    int screen_x, screen_y;
  } cases[] = {
      {1024, 768, 192.5, 144.5, true, 0, 0},
      {1024, 768, 831.5, 623.5, true, 639, 479},
      {1024, 768, 191.5, 300.5, false, 0, 0},  // the bar on the left
      {1024, 768, 832.5, 300.5, false, 0, 0},  // the bar on the right
      {1024, 768, 500.5, 143.5, false, 0, 0},  // the bar above
      {1280, 800, 320 + 389.5, 160 + 364.5, true, 389, 364},
      {1280, 1024, 1.5, 32.5, true, 0, 0},     // factor 2: two window pixels a screen pixel
      {1280, 1024, 2.5, 33.5, true, 1, 0},
      {1280, 1024, 1279.5, 991.5, true, 639, 479},
      {1280, 1024, 640.5, 992.5, false, 0, 0},
  };
  for (const auto& c : cases) {
    const ScreenPlacement placement = PlaceScreen(c.output_w, c.output_h, 640, 480);
    ScreenPoint point{-7, -7};
    EXPECT_EQ(ScreenPointAt(placement, 640, 480, c.x, c.y, point), c.on_screen) << c.x << "," << c.y;
    if (!c.on_screen) continue;
    EXPECT_EQ(point.x, c.screen_x) << c.x << "," << c.y;
    EXPECT_EQ(point.y, c.screen_y) << c.x << "," << c.y;
  }
}

// Scaled by a fraction, every screen pixel is shown by a run of output
// pixels of nearly equal width (none dropped, none shown twice apart), and
// a point anywhere in an output pixel - a finger's fraction included - falls
// on the screen pixel that output pixel shows.
TEST(ScreenPlacement, AFractionShowsEveryPixelAndMapsBackToIt) {
  const struct {
    int output_w, output_h, screen_w, screen_h;
  } cases[] = {{1280, 800, 640, 480}, {1920, 1080, 800, 600}, {1024, 768, 800, 600}, {700, 300, 800, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.output_w) + "x" + std::to_string(c.output_h));
    const ScreenPlacement placement = PlaceScreen(c.output_w, c.output_h, c.screen_w, c.screen_h, Scaling::Fit);
    const bool growing = placement.w >= c.screen_w;
    int last = -1;
    int run = 0;
    int shortest = placement.w;
    int longest = 0;
    for (int column = 0; column < placement.w; ++column) {
      const int shown = ScreenPixelShownAt(column, placement.w, c.screen_w);
      ASSERT_GE(shown, last);
      if (growing) {
        ASSERT_LE(shown, last + 1) << "a screen column dropped at " << column;
      }
      if (shown != last && last >= 0) {
        shortest = std::min(shortest, run);
        longest = std::max(longest, run);
        run = 0;
      }
      ++run;
      last = shown;
      for (const double within : {0.0, 0.5, 0.999}) {
        ScreenPoint point;
        ASSERT_TRUE(ScreenPointAt(placement, c.screen_w, c.screen_h, placement.x + column + within,
                                  placement.y + 0.5, point));
        ASSERT_EQ(point.x, shown) << column << " + " << within;
        if (growing) {
          ASSERT_EQ(point.y, 0);
        }
      }
    }
    ScreenPoint point;
    EXPECT_FALSE(ScreenPointAt(placement, c.screen_w, c.screen_h, placement.x - 0.5, placement.y + 1, point));
    EXPECT_FALSE(
        ScreenPointAt(placement, c.screen_w, c.screen_h, placement.x + placement.w + 0.01, placement.y + 1, point));
    if (!growing) continue;  // shrunk, some pixels are not shown at all
    EXPECT_EQ(last, c.screen_w - 1) << "the last column is shown";
    EXPECT_LE(longest - shortest, 1);
    ASSERT_TRUE(ScreenPointAt(placement, c.screen_w, c.screen_h, placement.x + placement.w - 0.5,
                              placement.y + placement.h - 0.5, point));
    EXPECT_EQ(point.x, c.screen_w - 1);
    EXPECT_EQ(point.y, c.screen_h - 1);
  }
}

}  // namespace
}  // namespace platform
