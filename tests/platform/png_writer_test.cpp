// Screenshots read back with libpng: a palette PNG holding the framebuffer's
// very indices and palette.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"
#include "support/test_support.h"

namespace {

// ReadInto sets ok only after the whole image has been read. colour_type starts at -1 so that a
// file that was never read cannot match PNG_COLOR_TYPE_PALETTE.
struct PalettePng {
  bool ok = false;
  int width = 0;
  int height = 0;
  int colour_type = -1;
  int bit_depth = 0;
  std::vector<gfx::Rgb> palette;
  std::vector<uint8_t> indices;
};

// libpng reports read errors by longjmp back here; nothing with a
// destructor is created between the setjmp and the calls that may jump.
void ReadInto(FILE* file, png_structp png, png_infop info, PalettePng& result,
              std::vector<png_bytep>& rows) {
  // setjmp returns nonzero when libpng jumps back on an error. Returning then leaves ok false,
  // with the fields filled so far. The caller owns rows and result, so no object with a destructor
  // lives in this frame.
  if (setjmp(png_jmpbuf(png))) return;
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  result.colour_type = png_get_color_type(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  // With no PLTE chunk, entries and count keep their null and 0 starting values, the loop does not
  // run and the palette stays empty.
  png_get_PLTE(png, info, &entries, &count);
  result.palette.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    result.palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
  // Each pixel takes one byte, and each row pointer aims into indices, so png_read_image writes
  // straight into it. For 37 by 11 that is 407 bytes, and row y starts at y*37. This layout fits
  // only 8-bit palette images, which the test checks.
  result.indices.resize(static_cast<size_t>(result.width) * static_cast<size_t>(result.height));
  rows.resize(static_cast<size_t>(result.height));
  for (int y = 0; y < result.height; ++y)
    rows[static_cast<size_t>(y)] = &result.indices[static_cast<size_t>(y * result.width)];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  result.ok = true;
}

PalettePng ReadPalettePng(const std::string& path) {
  PalettePng result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  ReadInto(file, png, info, result, rows);
  // Both libpng structures are destroyed whether ReadInto finished or jumped back early.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

TEST(PngWriterTest, WritesTheFramebufferIndicesAndPalette) {
  // The odd size of 37 by 11 exposes row stride errors. Each palette channel follows its own
  // formula, so swapped channels show. Entry 10, for example, is (10, 245, 70).
  gfx::InitGraphics(37, 11);
  for (int i = 0; i < 256; ++i) gfx::SetRgbPalette(i, i, 255 - i, (i * 7) % 256);
  for (int y = 0; y < 11; ++y) {
    // Neighbouring pixels get different indices; pixel (1,1) is (11+37)%256 = 48.
    for (int x = 0; x < 37; ++x)
      gfx::Screen().set_pixel(x, y, static_cast<uint8_t>((x * 11 + y * 37) % 256));
  }
  test_support::TempDir dir;
  const std::string path = dir.file("screen.png");
  // An empty error text means the file was written.
  ASSERT_EQ(platform::WriteScreenPng(path), "");

  const PalettePng png = ReadPalettePng(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.width, 37);
  EXPECT_EQ(png.height, 11);
  EXPECT_EQ(png.indices, gfx::Screen().pixels());
  ASSERT_EQ(png.palette.size(), 256u);
  for (size_t i = 0; i < 256; ++i) {
    const gfx::Rgb& want = gfx::Screen().palette()[i];
    EXPECT_TRUE(png.palette[i].r == want.r && png.palette[i].g == want.g &&
                png.palette[i].b == want.b)
        << i;
  }
}

TEST(PngWriterTest, UnwritablePathGivesAnErrorText) {
  gfx::InitGraphics(8, 8);
  // A failed write must return a non-empty error text instead of succeeding quietly.
  EXPECT_NE(platform::WriteScreenPng("/nonexistent-directory/screen.png"), "");
}

}  // namespace
