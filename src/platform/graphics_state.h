// Internal to the graphics layer: its one drawing state and the line
// rasteriser shared by the primitives and the stroked font.
#pragma once

#include <cstdint>

#include "platform/graphics.h"

namespace gfx::internal {

// What BGI kept between calls. The console sets what it needs before each
// drawing step, so the defaults only matter for the very first one.
struct GraphicsState {
  Framebuffer screen{0, 0};
  bool ready = false;
  uint64_t epoch = 0;  // bumped by InitGraphics: a new framebuffer
  uint8_t colour = 15;
  uint8_t fill_colour = 15;
  uint8_t background = 0;
  LineStyle line_style = LineStyle::Solid;
  int thickness = 1;
  FontKind font = FontKind::Bitmap8x8;
  int text_size = 1;
  int mult_x = 1;
  int div_x = 1;
  int mult_y = 1;
  int div_y = 1;
};

GraphicsState& State();

// A line in the given colour and style, clipped to the screen.
void DrawLine(int x1, int y1, int x2, int y2, uint8_t colour, LineStyle style, int thickness);

}  // namespace gfx::internal
