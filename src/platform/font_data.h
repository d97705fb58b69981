// The two fonts of the graphics layer, compiled into the program.
//
// The data is written at build time by tools/font_gen from Debian's console
// font Lat15-VGA8.psf.gz and the Hershey font futural.jhf, so the console
// needs no font file at run time. Only src/platform/ reads this header.
#pragma once

#include <array>
#include <cstdint>

namespace gfx::font_data {

// The 8 x 8 bitmap font, indexed by code page 437 code. Rows top to bottom,
// bit 7 is the leftmost pixel of a row (the VGA character generator's order).
constexpr int kBitmapGlyphSize = 8;
using BitmapGlyph = std::array<uint8_t, kBitmapGlyphSize>;
extern const std::array<BitmapGlyph, 256> kBitmapGlyphs;

// The stroked font covers the printable ASCII characters.
constexpr int kStrokeFirstChar = 32;
constexpr int kStrokeLastChar = 126;
constexpr int kStrokeGlyphCount = kStrokeLastChar - kStrokeFirstChar + 1;

// A vertex in Hershey units: x relative to the glyph's centre line, y
// relative to the font's middle line and growing downward, as in the JHF
// file. A point whose x is kPenUp lifts the pen: the next vertex starts a
// new stroke.
constexpr int8_t kPenUp = INT8_MIN;
struct StrokePoint {
  int8_t x = 0;
  int8_t y = 0;
};

// One glyph: its left and right bounds (the advance is right - left) and
// its vertices, kStrokePoints[first .. first + count).
struct StrokeGlyph {
  int8_t left = 0;
  int8_t right = 0;
  uint16_t first = 0;
  uint16_t count = 0;
};
extern const std::array<StrokeGlyph, kStrokeGlyphCount> kStrokeGlyphs;
extern const StrokePoint kStrokePoints[];

// The highest and lowest y of any vertex of the font (Hershey units); the
// graphics layer scales this span into the text's fixed vertical room.
extern const int kStrokeMinY;
extern const int kStrokeMaxY;

}  // namespace gfx::font_data
