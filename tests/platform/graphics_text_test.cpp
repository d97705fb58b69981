// Text in the bitmap and stroked fonts: sizes, metrics and the room that
// large values are promised.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/font_data.h"
#include "platform/graphics.h"

namespace {

constexpr int kInk = 7;

// The starting left and top of 1 << 20 are larger than any coordinate on the 640x480 screen, so
// the first inked pixel replaces them.
struct Ink {
  int left = 1 << 20;
  int top = 1 << 20;
  int right = -1;
  int bottom = -1;
  int count = 0;
};

Ink InkOnScreen() {
  Ink ink;
  const gfx::Framebuffer& screen = gfx::Screen();
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.pixel(x, y) == 0) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

class TextTest : public ::testing::Test {
 protected:
  // The user character size is reset to 1/1 because StrokedTextTest changes it, and every test
  // starts from the bitmap font at size 1.
  void SetUp() override {
    gfx::InitGraphics(640, 480);
    gfx::SetColor(kInk);
    gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 1);
    gfx::SetUserCharSize(1, 1, 1, 1);
  }
};

TEST_F(TextTest, BitmapSizeTwoDrawsEveryFontPixelAsTwoByTwo) {
  // At size 1 the glyph fits the 8x8 cell from (10, 20), which is columns 10..17 and rows 20..27.
  gfx::OutTextXY(10, 20, "A");
  const std::vector<uint8_t> small = gfx::Screen().pixels();
  const Ink small_ink = InkOnScreen();
  ASSERT_GT(small_ink.count, 0);
  EXPECT_GE(small_ink.left, 10);
  EXPECT_LE(small_ink.right, 17);
  EXPECT_GE(small_ink.top, 20);
  EXPECT_LE(small_ink.bottom, 27);

  gfx::InitGraphics(640, 480);
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 2);
  gfx::OutTextXY(10, 20, "A");
  // Each font pixel becomes 2 by 2, so the count is four times as large.
  EXPECT_EQ(InkOnScreen().count, 4 * small_ink.count);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // A pixel (x, y) of the doubled glyph comes from (10 + x/2, 20 + y/2) of the small one; for
      // example, x = 5 and y = 3 read the small pixel at (12, 21).
      const uint8_t font_pixel = small[static_cast<size_t>((20 + y / 2) * 640 + 10 + x / 2)];
      ASSERT_EQ(gfx::Screen().pixel(10 + x, 20 + y), font_pixel) << x << "," << y;
    }
  }
}

TEST_F(TextTest, BitmapMetricsAreEightPixelsACharacterTimesTheSize) {
  struct Case {
    int size = 1;
    std::string text;
    int width = 0;
    int height = 0;
  };
  // The width is 8 times the size per character: "12,5" at size 3 is 4 * 8 * 3 = 96. The height is
  // 8 times the size even for empty text.
  const Case cases[] = {{1, "abc", 24, 8}, {2, "abc", 48, 16}, {3, "12,5", 96, 24}, {1, "", 0, 8}};
  for (const Case& c : cases) {
    gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, c.size);
    EXPECT_EQ(gfx::TextWidth(c.text), c.width) << c.text << " at size " << c.size;
    EXPECT_EQ(gfx::TextHeight(c.text), c.height) << c.text << " at size " << c.size;
  }
}

TEST_F(TextTest, CheckMarkGlyphIsDrawn) {
  // This non-ASCII byte must draw more than three pixels in the bitmap font.
  gfx::OutTextXY(0, 0, "\xFB");
  EXPECT_GT(InkOnScreen().count, 3);
}

class StrokedTextTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    gfx::SetTextStyle(gfx::FontKind::Stroked, 1);
  }
};

// The origin lies well inside the screen so no character is clipped.
constexpr int kX = 100;
constexpr int kY = 100;

TEST_F(StrokedTextTest, LargeValueStaysInsideItsRoom) {
  const std::string text = "0123456789,kglb";
  gfx::OutTextXY(kX, kY, text);
  const Ink ink = InkOnScreen();
  ASSERT_GT(ink.count, 0);
  // Ink begins at least 9 rows below the origin and ends no more than 40 rows below it.
  EXPECT_GE(ink.top, kY + 9);
  EXPECT_LE(ink.bottom, kY + 40);
  EXPECT_GE(ink.left, kX);
  EXPECT_LE(ink.right, kX + gfx::TextWidth(text));
  // Each character may advance at most 19 pixels.
  EXPECT_LE(gfx::TextWidth(text), 19 * static_cast<int>(text.size()));
  EXPECT_LT(ink.bottom, kY + gfx::TextHeight(text));
}

TEST_F(StrokedTextTest, EveryCharacterStaysInsideItsRoom) {
  for (int code = 32; code <= 126; ++code) {
    const std::string text(1, static_cast<char>(code));
    gfx::InitGraphics(640, 480);
    gfx::OutTextXY(kX, kY, text);
    const Ink ink = InkOnScreen();
    EXPECT_LE(gfx::TextWidth(text), 19) << text;
    // A character with no ink, such as the space, has only its width checked.
    if (ink.count == 0) continue;  // space
    EXPECT_GE(ink.top, kY + 9) << text;
    EXPECT_LE(ink.bottom, kY + 40) << text;
    EXPECT_GE(ink.left, kX) << text;
    EXPECT_LE(ink.right, kX + gfx::TextWidth(text)) << text;
  }
}

// The console draws a value piece by piece, moving on by TextWidth; that
// must give the same pixels as drawing it whole.
TEST_F(StrokedTextTest, WidthIsTheAdvanceOfTheDrawing) {
  // The 2/3 scale makes widths fractional. Drawing piece by piece only matches the whole if each
  // TextWidth is exactly the advance the drawing uses.
  for (const auto& [mult, div] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 3}}) {
    gfx::SetUserCharSize(mult, div, mult, div);
    const std::string text = "12,345 kg";
    gfx::InitGraphics(640, 480);
    gfx::OutTextXY(kX, kY, text);
    const std::vector<uint8_t> whole = gfx::Screen().pixels();
    gfx::InitGraphics(640, 480);
    int x = kX;
    for (const char c : text) {
      gfx::OutTextXY(x, kY, std::string(1, c));
      x += gfx::TextWidth(std::string(1, c));
    }
    EXPECT_EQ(gfx::Screen().pixels(), whole) << mult << "/" << div;
    // The piece widths must add up to the width of the whole text.
    EXPECT_EQ(x - kX, gfx::TextWidth(text));
  }
}

TEST_F(StrokedTextTest, UserCharSizeScalesTheText) {
  const std::string text = "2,5";
  const int width = gfx::TextWidth(text);
  const int height = gfx::TextHeight(text);
  gfx::SetUserCharSize(2, 1, 3, 1);
  // A tolerance of 3, one pixel per character, allows rounding for each scaled character.
  EXPECT_NEAR(gfx::TextWidth(text), 2 * width, static_cast<int>(text.size()));
  EXPECT_NEAR(gfx::TextHeight(text), 3 * height, 4);
  gfx::OutTextXY(kX, kY, text);
  const Ink ink = InkOnScreen();
  // The 9-row top margin scales with the height multiplier of 3, giving 27.
  EXPECT_GE(ink.top, kY + 3 * 9);
  EXPECT_LT(ink.bottom, kY + gfx::TextHeight(text));
}

TEST_F(StrokedTextTest, CharactersOutsideTheFontAdvanceLikeASpace) {
  // None of these bytes is in the stroked font, so nothing is drawn, unlike the bitmap font, which
  // draws a glyph for 0xFB.
  gfx::OutTextXY(kX, kY, "\x82\xFB\x01");
  EXPECT_EQ(InkOnScreen().count, 0);
  EXPECT_EQ(gfx::TextWidth("\x82"), gfx::TextWidth(" "));
  EXPECT_GT(gfx::TextWidth(" "), 0);
}

}  // namespace

namespace {

// Finds the glyph by its offset from kStrokeFirstChar, so c must be at or above it. It takes the
// largest y over the points that are not pen-up markers, and larger y is lower. A glyph with no
// drawn points gives INT8_MIN.
int LowestStrokeRow(char c) {
  namespace fd = gfx::font_data;
  const fd::StrokeGlyph& glyph = fd::kStrokeGlyphs[static_cast<std::size_t>(c - fd::kStrokeFirstChar)];
  int lowest = INT8_MIN;
  for (int i = 0; i < glyph.count; ++i) {
    const fd::StrokePoint& point = fd::kStrokePoints[glyph.first + i];
    if (point.x != fd::kPenUp) lowest = std::max(lowest, static_cast<int>(point.y));
  }
  return lowest;
}

}  // namespace

// The large weights read "5.000 kg" in English: the full stop rests on the
// digits' baseline (the font has it three units higher, at mid-height in a
// large weight), and the comma of "5,000 kg" hangs below it.
TEST(StrokedFont, TheFullStopRestsOnTheDigitsBaseline) {
  // The lowest row of the full stop must equal that of the digit 0.
  EXPECT_EQ(LowestStrokeRow('.'), LowestStrokeRow('0'));
  // The comma must reach lower than the digit 0.
  EXPECT_GT(LowestStrokeRow(','), LowestStrokeRow('0'));
}
