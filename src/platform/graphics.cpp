// The framebuffer and the BGI-style primitives: palette, bars, lines,
// rectangles, arcs and saved images. Text lives in graphics_text.cpp.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/graphics_state.h"

namespace gfx {

Framebuffer::Framebuffer(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

uint8_t Framebuffer::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Framebuffer::set_pixel(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& target =
      pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  // Only a real change counts, so repainting a value that did not change
  // costs the window no upload.
  if (target == colour) return;
  target = colour;
  ++generation_;
}

namespace internal {

GraphicsState& State() {
  static GraphicsState state;
  return state;
}

namespace {

// The dash pattern of a dashed line, one bit a pixel from the most
// significant bit on, restarted at the first pixel of every line: five
// pixels on, three off, as BGI's dashed style.
constexpr uint16_t kDashPattern = 0xF8F8;

bool DashOn(int step) { return (kDashPattern >> (15 - step % 16)) & 1; }

// A pixel of a line; a 3-pixel line adds one pixel on each side across the
// line's main direction.
void PlotLinePixel(Framebuffer& screen, int x, int y, uint8_t colour, bool thick,
                   bool mostly_horizontal) {
  screen.set_pixel(x, y, colour);
  if (!thick) return;
  if (mostly_horizontal) {
    screen.set_pixel(x, y - 1, colour);
    screen.set_pixel(x, y + 1, colour);
  } else {
    screen.set_pixel(x - 1, y, colour);
    screen.set_pixel(x + 1, y, colour);
  }
}

uint8_t ToIndex(int colour) { return static_cast<uint8_t>(colour & 0xFF); }

int ToChannel(int value) { return std::clamp(value, 0, 255); }

}  // namespace

// Bresenham's line from (x1, y1) to (x2, y2), both ends included. Dashing
// applies to 1-pixel lines only; a 3-pixel line is always solid.
void DrawLine(int x1, int y1, int x2, int y2, uint8_t colour, LineStyle style, int thickness) {
  Framebuffer& screen = State().screen;
  const bool thick = thickness >= 3;
  const bool dashed = style == LineStyle::Dashed && !thick;
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  const bool mostly_horizontal = dx >= -dy;
  int error = dx + dy;
  for (int step = 0;; ++step) {
    if (!dashed || DashOn(step)) PlotLinePixel(screen, x1, y1, colour, thick, mostly_horizontal);
    if (x1 == x2 && y1 == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y1 += step_y;
    }
  }
}

}  // namespace internal

using internal::State;

void InitGraphics(int width, int height) {
  auto& state = State();
  state.screen = Framebuffer(width, height);
  state.screen.touch();
  state.ready = width > 0 && height > 0;
  ++state.epoch;
}

bool GraphicsReady() { return State().ready; }
Framebuffer& Screen() { return State().screen; }
int GetMaxX() { return State().screen.width() - 1; }
int GetMaxY() { return State().screen.height() - 1; }

void SetRgbPalette(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) return;
  Framebuffer& screen = State().screen;
  screen.palette()[static_cast<size_t>(index)] =
      Rgb{static_cast<uint8_t>(internal::ToChannel(red)),
          static_cast<uint8_t>(internal::ToChannel(green)),
          static_cast<uint8_t>(internal::ToChannel(blue))};
  screen.touch();
}

void SetBkColor(int index) { State().background = internal::ToIndex(index); }

void ClearDevice() {
  Framebuffer& screen = State().screen;
  const uint8_t background = State().background;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) screen.set_pixel(x, y, background);
  }
}

void SetColor(int colour) { State().colour = internal::ToIndex(colour); }
void SetFillColor(int colour) { State().fill_colour = internal::ToIndex(colour); }

void SetLineStyle(LineStyle style, int thickness) {
  State().line_style = style;
  State().thickness = thickness >= 3 ? 3 : 1;
}

void Line(int x1, int y1, int x2, int y2) {
  const auto& state = State();
  internal::DrawLine(x1, y1, x2, y2, state.colour, state.line_style, state.thickness);
}

// Clockwise from the top-left corner, each side a line of its own, so a
// dashed outline restarts its pattern at every corner.
void Rectangle(int left, int top, int right, int bottom) {
  Line(left, top, right, top);
  Line(right, top, right, bottom);
  Line(right, bottom, left, bottom);
  Line(left, bottom, left, top);
}

void Bar(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  Framebuffer& screen = State().screen;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, screen.width() - 1);
  bottom = std::min(bottom, screen.height() - 1);
  const uint8_t colour = State().fill_colour;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) screen.set_pixel(x, y, colour);
  }
}

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Angle of the offset (dx, dy) in screen pixels, in degrees 0 <= a < 360
// counter-clockwise from 3 o'clock; screen y grows downward, so it is
// negated.
double ScreenAngle(int dx, int dy) {
  const double angle =
      std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * kDegreesPerRadian;
  return angle < 0 ? angle + 360.0 : angle;
}

struct AngleRange {
  double start = 0;
  double sweep = 0;  // counter-clockwise extent from start, 0..360
};

AngleRange NormaliseRange(int start_angle, int end_angle) {
  AngleRange range;
  range.start = static_cast<double>(((start_angle % 360) + 360) % 360);
  if (end_angle - start_angle >= 360) {
    range.sweep = 360.0;
  } else {
    range.sweep = static_cast<double>((((end_angle - start_angle) % 360) + 360) % 360);
  }
  return range;
}

bool InRange(const AngleRange& range, double angle) {
  constexpr double kSlack = 1e-9;  // pixels exactly on an end angle belong to the arc
  double offset = angle - range.start;
  if (offset < -kSlack) offset += 360.0;
  return offset <= range.sweep + kSlack;
}

// The midpoint circle: every pixel of the circle of the given radius, each
// octant mirrored from the first, kept where its angle lies in the range.
void ArcOfRadius(int cx, int cy, int radius, const AngleRange& range, uint8_t colour) {
  Framebuffer& screen = State().screen;
  auto plot = [&](int dx, int dy) {
    if (InRange(range, ScreenAngle(dx, dy))) screen.set_pixel(cx + dx, cy + dy, colour);
  };
  int x = radius;
  int y = 0;
  int decision = 1 - radius;
  while (x >= y) {
    for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
      plot(px, -py);
      plot(-px, -py);
      plot(px, py);
      plot(-px, py);
    }
    ++y;
    if (decision < 0) {
      decision += 2 * y + 1;
    } else {
      --x;
      decision += 2 * (y - x) + 1;
    }
  }
}

}  // namespace

// A 3-pixel arc adds the circles one pixel inside and outside.
void Arc(int x, int y, int start_angle, int end_angle, int radius) {
  if (radius < 0) return;
  const auto& state = State();
  const AngleRange range = NormaliseRange(start_angle, end_angle);
  const int spread = state.thickness >= 3 ? 1 : 0;
  for (int r = std::max(radius - spread, 0); r <= radius + spread; ++r) {
    ArcOfRadius(x, y, r, range, state.colour);
  }
}

Image GetImage(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  Image image;
  image.left = left;
  image.top = top;
  image.width = right - left + 1;
  image.height = bottom - top + 1;
  image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const Framebuffer& screen = State().screen;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) image.pixels.push_back(screen.pixel(x, y));
  }
  return image;
}

void PutImage(const Image& image) {
  const size_t area = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != area) return;
  Framebuffer& screen = State().screen;
  size_t at = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      screen.set_pixel(image.left + x, image.top + y, image.pixels[at++]);
  }
}

}  // namespace gfx
