// The console's graphics layer: an 8-bit indexed framebuffer with the drawing
// primitives of the BGI-style layer the DOS console was written against.
//
// Conventions (as BGI had them):
// - Coordinates are pixels, (0, 0) top left; everything is clipped to the
//   framebuffer, nothing outside it is ever written.
// - Rectangles given as (left, top, right, bottom) include both corners:
//   Bar(0, 0, 9, 9) fills 10 x 10 pixels.
// - Drawing state (colour, fill colour, line style, text style) is global and
//   stays as last set; each drawing step of the console sets what it uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

class Framebuffer {
 public:
  Framebuffer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Palette index at (x, y); 0 outside the framebuffer.
  uint8_t pixel(int x, int y) const;
  // Clipped: writes outside the framebuffer are ignored.
  void set_pixel(int x, int y, uint8_t colour);
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::array<Rgb, 256>& palette() { return palette_; }
  const std::array<Rgb, 256>& palette() const { return palette_; }
  // Bumped by every change of pixels or palette; lets a window backend skip
  // uploads when nothing changed.
  uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  std::array<Rgb, 256> palette_{};
  uint64_t generation_ = 0;
};

enum class LineStyle { Solid, Dashed };
enum class FontKind { Bitmap8x8, Stroked };

// The number under which the stroked font is installed; the console measures
// large values with the bitmap font at this magnification.
constexpr int kStrokedFontNumber = 3;

// Creates (or recreates) the screen framebuffer; all drawing goes into it.
void InitGraphics(int width, int height);
bool GraphicsReady();
Framebuffer& Screen();
int GetMaxX();  // width - 1
int GetMaxY();  // height - 1

void SetRgbPalette(int index, int red, int green, int blue);
void SetBkColor(int index);  // the colour ClearDevice fills with
void ClearDevice();

void SetColor(int colour);      // lines, rectangles, arcs and text
void SetFillColor(int colour);  // Bar (solid fill)
// thickness 1 or 3. A 3-pixel line is the 1-pixel line widened by one pixel
// on each side across its direction. Dashed applies to 1-pixel lines.
void SetLineStyle(LineStyle style, int thickness);

void Line(int x1, int y1, int x2, int y2);
void Rectangle(int left, int top, int right, int bottom);  // outline only
void Bar(int left, int top, int right, int bottom);        // fill only, no outline
// Arc of a circle centred at (x, y), angles in degrees counter-clockwise from
// 3 o'clock (screen y grows downward, so 90 degrees points up).
void Arc(int x, int y, int start_angle, int end_angle, int radius);

// Bitmap font: size 1 draws 8 x 8 pixels a character, size n draws each font
// pixel as n x n. Stroked font: the Hershey sans-serif font scaled by the user
// character size (mult_x/div_x, mult_y/div_y); size is ignored for it. At
// 1:1 a stroked text drawn at (x, y) stays inside y + 9 .. y + 40 and is at
// most 19 pixels wide a character, so the console's large-value background
// (measured with the bitmap font at kStrokedFontNumber) always covers it.
void SetTextStyle(FontKind font, int size);
void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
// Text with its top-left corner at (x, y) in the current colour. Bytes are
// code page 437 characters.
void OutTextXY(int x, int y, std::string_view text);

struct Image {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
Image GetImage(int left, int top, int right, int bottom);
void PutImage(const Image& image);  // back to where it was taken

}  // namespace gfx
