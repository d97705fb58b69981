// Text in the two fonts of the graphics layer: the 8 x 8 bitmap font of the
// VGA character generator, magnified by whole factors, and the stroked
// Hershey sans-serif font for large values, scaled by the user char size.
#include <algorithm>
#include <cmath>

#include "platform/font_data.h"
#include "platform/graphics.h"
#include "platform/graphics_state.h"

namespace gfx {

using internal::State;
namespace fd = font_data;

namespace {

// ---- bitmap font ----

int BitmapSize() { return std::max(State().text_size, 1); }

void DrawBitmapChar(int x, int y, uint8_t code, int size, uint8_t colour) {
  Framebuffer& screen = State().screen;
  const fd::BitmapGlyph& glyph = fd::kBitmapGlyphs[code];
  for (int row = 0; row < fd::kBitmapGlyphSize; ++row) {
    for (int column = 0; column < fd::kBitmapGlyphSize; ++column) {
      if (!(glyph[static_cast<size_t>(row)] & (0x80 >> column))) continue;
      for (int dy = 0; dy < size; ++dy) {
        for (int dx = 0; dx < size; ++dx)
          screen.set_pixel(x + column * size + dx, y + row * size + dy, colour);
      }
    }
  }
}

void DrawBitmapText(int x, int y, std::string_view text) {
  const int size = BitmapSize();
  const uint8_t colour = State().colour;
  for (const char c : text) {
    DrawBitmapChar(x, y, static_cast<uint8_t>(c), size, colour);
    x += fd::kBitmapGlyphSize * size;
  }
}

// ---- stroked font ----
//
// At user size 1:1 the ink of a text drawn at (x, y) stays in rows
// y + 10 .. y + 39, one row inside the promised y + 9 .. y + 40 so that the
// console's shadow copies one pixel up and down stay inside too. Capitals
// and digits run from about y + 14 to the baseline at y + 33, leaving the
// room below for descenders. The scale is 0.9 pixels a Hershey unit, which
// makes a digit 18 pixels wide; the few glyphs that would advance more than
// 19 pixels (M, W, m, w, @, ...) are narrowed to 19, so a value never
// outgrows the background that the console measures for it.
constexpr double kStrokeTopRow = 10.0;
constexpr double kStrokeBottomRow = 39.0;
constexpr double kStrokePreferredScale = 0.9;  // pixels a Hershey unit
constexpr double kStrokeMaxAdvance = 19.0;     // pixels at 1:1

int RoundToInt(double value) { return static_cast<int>(std::floor(value + 0.5)); }

double StrokeScale() {
  const double span = static_cast<double>(fd::kStrokeMaxY - fd::kStrokeMinY);
  return std::min(kStrokePreferredScale, (kStrokeBottomRow - kStrokeTopRow) / span);
}

double UserScaleX() {
  const auto& state = State();
  return static_cast<double>(state.mult_x) / state.div_x;
}

double UserScaleY() {
  const auto& state = State();
  return static_cast<double>(state.mult_y) / state.div_y;
}

// Characters outside the font take the room of a space.
const fd::StrokeGlyph& StrokeGlyphOf(char c) {
  const int code = static_cast<uint8_t>(c);
  const bool in_font = code >= fd::kStrokeFirstChar && code <= fd::kStrokeLastChar;
  return fd::kStrokeGlyphs[static_cast<size_t>((in_font ? code : ' ') - fd::kStrokeFirstChar)];
}

bool InStrokeFont(char c) {
  const int code = static_cast<uint8_t>(c);
  return code >= fd::kStrokeFirstChar && code <= fd::kStrokeLastChar;
}

// Pixels a Hershey unit across for this glyph at 1:1.
double GlyphScaleX(const fd::StrokeGlyph& glyph) {
  const int width = glyph.right - glyph.left;
  if (width <= 0) return StrokeScale();
  return std::min(StrokeScale(), kStrokeMaxAdvance / width);
}

int StrokeAdvance(char c) {
  const fd::StrokeGlyph& glyph = StrokeGlyphOf(c);
  return RoundToInt((glyph.right - glyph.left) * GlyphScaleX(glyph) * UserScaleX());
}

int StrokeRow(int hershey_y) {
  return RoundToInt((kStrokeTopRow + (hershey_y - fd::kStrokeMinY) * StrokeScale()) * UserScaleY());
}

void DrawStrokeChar(int x, int y, const fd::StrokeGlyph& glyph, uint8_t colour) {
  const double scale_x = GlyphScaleX(glyph) * UserScaleX();
  bool pen_down = false;
  int last_x = 0;
  int last_y = 0;
  for (int i = 0; i < glyph.count; ++i) {
    const fd::StrokePoint& point = fd::kStrokePoints[glyph.first + i];
    if (point.x == fd::kPenUp) {
      pen_down = false;
      continue;
    }
    const int px = x + RoundToInt((point.x - glyph.left) * scale_x);
    const int py = y + StrokeRow(point.y);
    // A stroke's first vertex is drawn as a point, so a one-vertex stroke
    // still shows.
    internal::DrawLine(pen_down ? last_x : px, pen_down ? last_y : py, px, py, colour,
                       LineStyle::Solid, 1);
    pen_down = true;
    last_x = px;
    last_y = py;
  }
}

void DrawStrokeText(int x, int y, std::string_view text) {
  const uint8_t colour = State().colour;
  for (const char c : text) {
    if (InStrokeFont(c)) DrawStrokeChar(x, y, StrokeGlyphOf(c), colour);
    x += StrokeAdvance(c);
  }
}

bool Stroked() { return State().font == FontKind::Stroked; }

}  // namespace

void SetTextStyle(FontKind font, int size) {
  State().font = font;
  State().text_size = size;
}

// A zero or negative factor would make text vanish or mirror; such a
// request falls back to 1:1.
void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y) {
  auto& state = State();
  const bool valid = mult_x > 0 && div_x > 0 && mult_y > 0 && div_y > 0;
  state.mult_x = valid ? mult_x : 1;
  state.div_x = valid ? div_x : 1;
  state.mult_y = valid ? mult_y : 1;
  state.div_y = valid ? div_y : 1;
}

int TextWidth(std::string_view text) {
  if (!Stroked()) return fd::kBitmapGlyphSize * BitmapSize() * static_cast<int>(text.size());
  int width = 0;
  for (const char c : text) width += StrokeAdvance(c);
  return width;
}

// The height of the font, whatever the text: for the stroked font the rows
// from the top of the text's cell to its lowest ink.
int TextHeight(std::string_view) {
  if (!Stroked()) return fd::kBitmapGlyphSize * BitmapSize();
  return StrokeRow(fd::kStrokeMaxY) + 1;
}

void OutTextXY(int x, int y, std::string_view text) {
  if (Stroked()) {
    DrawStrokeText(x, y, text);
  } else {
    DrawBitmapText(x, y, text);
  }
}

}  // namespace gfx
