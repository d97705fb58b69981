// The BGI-style primitives, checked pixel by pixel on a small screen.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Any non-zero colour works here, because InkOnScreen counts every pixel that is not 0.
constexpr int kInk = 9;

// Corners are inclusive. The default right and bottom of -1 lie before left and top, which
// describes an empty box.
struct Box {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  bool operator==(const Box&) const = default;
};

// Bounding box and number of the pixels that are not 0.
struct Ink {
  // The box starts inverted, so the first inked pixel sets all four sides through min and max.
  // With no ink it stays {64, 48, -1, -1}.
  Box box{kWidth, kHeight, -1, -1};
  int count = 0;
};

// Scans row by row and widens the box around each non-zero pixel; a single pixel at (3, 5) gives
// box {3, 5, 3, 5} and count 1.
Ink InkOnScreen() {
  Ink ink;
  const gfx::Framebuffer& screen = gfx::Screen();
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.pixel(x, y) == 0) continue;
      ++ink.count;
      ink.box.left = std::min(ink.box.left, x);
      ink.box.top = std::min(ink.box.top, y);
      ink.box.right = std::max(ink.box.right, x);
      ink.box.bottom = std::max(ink.box.bottom, y);
    }
  }
  return ink;
}

class GraphicsTest : public ::testing::Test {
 protected:
  // Each test starts on a fresh 64x48 screen with outline and fill both in kInk and a solid line
  // one pixel wide.
  void SetUp() override {
    gfx::InitGraphics(kWidth, kHeight);
    gfx::SetColor(kInk);
    gfx::SetFillColor(kInk);
    gfx::SetLineStyle(gfx::LineStyle::Solid, 1);
  }
};

TEST_F(GraphicsTest, BarFillsItsCornersInclusiveAndClipsAtTheEdges) {
  struct Case {
    Box bar;
    Box filled;
  };
  // Off-screen parts are cut away: {-5, -5, 2, 2} fills {0, 0, 2, 2}, which is 9 pixels, and {60,
  // 45, 100, 100} stops at column 63 and row 47, which is 4 by 3 = 12 pixels.
  const Case cases[] = {
      {{2, 3, 5, 7}, {2, 3, 5, 7}},          {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-5, -5, 2, 2}, {0, 0, 2, 2}},        {{60, 45, 100, 100}, {60, 45, 63, 47}},
      {{-10, 10, 200, 10}, {0, 10, 63, 10}},
  };
  for (const Case& c : cases) {
    // Re-initialising for each case keeps the previous bar's ink out of the count.
    gfx::InitGraphics(kWidth, kHeight);
    gfx::Bar(c.bar.left, c.bar.top, c.bar.right, c.bar.bottom);
    const Ink ink = InkOnScreen();
    EXPECT_EQ(ink.box, c.filled) << "bar " << c.bar.left << "," << c.bar.top;
    // Matching the count to the box area proves the fill has no holes.
    EXPECT_EQ(ink.count,
              (c.filled.right - c.filled.left + 1) * (c.filled.bottom - c.filled.top + 1));
  }
}

TEST_F(GraphicsTest, BarOutsideTheScreenWritesNothing) {
  // Column 64 is one past the last column, so this bar lies wholly to the right of the screen.
  gfx::Bar(kWidth, 0, kWidth + 10, 10);
  gfx::Bar(-10, -10, -1, -1);
  EXPECT_EQ(InkOnScreen().count, 0);
}

TEST_F(GraphicsTest, RectangleIsAnOutlineThroughBothCorners) {
  gfx::Rectangle(10, 10, 20, 15);
  const Ink ink = InkOnScreen();
  EXPECT_EQ(ink.box, (Box{10, 10, 20, 15}));
  // The outline is 11 pixels wide and 6 tall. The top and bottom rows hold 11 each, and each side
  // holds the 4 pixels between them, which makes 30.
  EXPECT_EQ(ink.count, 2 * 11 + 2 * 4);
  // A pixel inside the outline stays 0, so Rectangle does not fill.
  EXPECT_EQ(gfx::Screen().pixel(15, 12), 0);
}

TEST_F(GraphicsTest, ThickLinesWidenAcrossTheirDirection) {
  struct Case {
    Box line;
    Box ink;
  };
  // Each line covers 21 pixels along its length (10 to 30 inclusive) and 3 across it, which makes
  // 63.
  const Case cases[] = {
      {{10, 20, 30, 20}, {10, 19, 30, 21}},  // horizontal: y - 1 .. y + 1
      {{20, 5, 20, 25}, {19, 5, 21, 25}},    // vertical: x - 1 .. x + 1
      {{30, 20, 10, 20}, {10, 19, 30, 21}},  // drawn right to left
  };
  // The style is set once, before the loop, so the loop relies on InitGraphics keeping the line
  // style.
  gfx::SetLineStyle(gfx::LineStyle::Solid, 3);
  for (const Case& c : cases) {
    gfx::InitGraphics(kWidth, kHeight);
    gfx::Line(c.line.left, c.line.top, c.line.right, c.line.bottom);
    const Ink ink = InkOnScreen();
    EXPECT_EQ(ink.box, c.ink);
    EXPECT_EQ(ink.count, 3 * 21);
  }
}

TEST_F(GraphicsTest, DashedLineHasGapsAndStartsWithADash) {
  gfx::SetLineStyle(gfx::LineStyle::Dashed, 1);
  gfx::Line(0, 10, kWidth - 1, 10);
  const gfx::Framebuffer& screen = gfx::Screen();
  int gaps = 0;
  for (int x = 1; x < kWidth; ++x) {
    // A gap is counted at each place where an inked pixel is followed by an unlit one.
    if (screen.pixel(x - 1, 10) != 0 && screen.pixel(x, 10) == 0) ++gaps;
  }
  EXPECT_EQ(screen.pixel(0, 10), kInk);
  EXPECT_GE(gaps, 4);
  // More than 32 of the 64 pixels are inked.
  EXPECT_GT(InkOnScreen().count, kWidth / 2);
}

TEST_F(GraphicsTest, ArcStaysInTheQuadrantOfItsAngles) {
  constexpr int kCx = 32;
  constexpr int kCy = 24;
  constexpr int kRadius = 10;
  struct Case {
    int start = 0;
    int end = 0;
    int sign_x = 0;  // +1: right of the centre, -1: left
    int sign_y = 0;  // -1: above the centre (90 degrees is up), +1: below
  };
  // Angles run counter-clockwise with 90 degrees pointing up. Screen y grows downward, so 0..90
  // lies above the centre and has sign_y -1.
  const Case cases[] = {{0, 90, 1, -1}, {90, 180, -1, -1}, {180, 270, -1, 1}, {270, 360, 1, 1}};
  for (const Case& c : cases) {
    gfx::InitGraphics(kWidth, kHeight);
    gfx::Arc(kCx, kCy, c.start, c.end, kRadius);
    const gfx::Framebuffer& screen = gfx::Screen();
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (screen.pixel(x, y) == 0) continue;
        ++drawn;
        // A product of zero or more keeps the pixel on the quadrant's side; pixels on the axis
        // itself, where the product is 0, are allowed.
        EXPECT_GE((x - kCx) * c.sign_x, 0) << c.start << ".." << c.end << " at " << x << "," << y;
        EXPECT_GE((y - kCy) * c.sign_y, 0) << c.start << ".." << c.end << " at " << x << "," << y;
        EXPECT_NEAR(std::hypot(x - kCx, y - kCy), kRadius, 0.75);
      }
    }
    // Both ends of the quarter are on the axes.
    EXPECT_EQ(screen.pixel(kCx + c.sign_x * kRadius, kCy), kInk);
    // For 0..90 the two ends are (42, 24) and (32, 14).
    EXPECT_EQ(screen.pixel(kCx, kCy + c.sign_y * kRadius), kInk);
    EXPECT_GT(drawn, kRadius);
  }
}

TEST_F(GraphicsTest, GetImageAndPutImageRestoreTheArea) {
  // Sixteen slanted lines in colours 1 to 16 give the area a varied pattern to restore.
  for (int i = 0; i < 16; ++i) {
    gfx::SetColor(i + 1);
    gfx::Line(0, i * 3, kWidth - 1, kHeight - 1 - i);
  }
  const std::vector<uint8_t> before = gfx::Screen().pixels();
  // Both corners are inclusive: 40 - 5 + 1 = 36 wide and 30 - 6 + 1 = 25 tall.
  const gfx::Image image = gfx::GetImage(5, 6, 40, 30);
  EXPECT_EQ(image.width, 36);
  EXPECT_EQ(image.height, 25);
  // Colour 200 is not used by any of the lines, so a pixel left unrestored stands out.
  gfx::SetFillColor(200);
  gfx::Bar(0, 0, kWidth - 1, kHeight - 1);
  // PutImage takes no position; the check below expects the image to go back where it was taken
  // from.
  gfx::PutImage(image);
  const gfx::Framebuffer& screen = gfx::Screen();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= 5 && x <= 40 && y >= 6 && y <= 30;
      // pixels() is row-major with kWidth pixels to a row.
      const uint8_t expected = inside ? before[static_cast<size_t>(y * kWidth + x)] : 200;
      ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(GraphicsTest, ClearDeviceFillsWithTheBackgroundAndChangesBumpTheGeneration) {
  gfx::SetBkColor(15);
  const uint64_t before = gfx::Screen().generation();
  gfx::ClearDevice();
  EXPECT_GT(gfx::Screen().generation(), before);
  EXPECT_EQ(gfx::Screen().pixel(0, 0), 15);
  EXPECT_EQ(gfx::Screen().pixel(kWidth - 1, kHeight - 1), 15);
  const uint64_t cleared = gfx::Screen().generation();
  // The generation grows only when pixels actually change, and clearing to the same colour changes
  // none.
  gfx::ClearDevice();  // nothing changes
  EXPECT_EQ(gfx::Screen().generation(), cleared);
  // A palette change counts as a change too, even though no pixel index changes.
  gfx::SetRgbPalette(1, 85, 85, 170);
  EXPECT_GT(gfx::Screen().generation(), cleared);
  EXPECT_EQ(gfx::Screen().palette()[1].b, 170);
}

}  // namespace
