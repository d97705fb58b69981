// Internal to the platform layer: where the screen lies in a window of
// another size, and which screen pixel a point of the window shows. The
// window's presentation and its mouse and touch events use the one rule, so
// that a finger lands on the pixel it covers, black bars and all.
#pragma once

#include "platform/key_codes.h"

namespace platform {

// The screen's rectangle in the output, in output pixels.
struct ScreenPlacement {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// How the screen grows to the output.
enum class Scaling {
  // By the largest whole factor that fits: every screen pixel a square of
  // output pixels, sharp on a desktop. A screen larger than the output
  // shrinks by a fraction, aspect kept.
  WholeFactor,
  // As large as fits, by a fraction when need be, aspect kept: a touch
  // panel's full screen, where a 640 x 480 screen at factor 1 would leave
  // most of a 1024 x 768 panel black and its buttons too small for a finger.
  Fit,
};

// The screen scaled and centred: black bars on the sides or above and below.
ScreenPlacement PlaceScreen(int output_w, int output_h, int screen_w, int screen_h,
                            Scaling scaling = Scaling::WholeFactor);

// The screen column (or row) that output column `offset` of the placement
// shows, 0 <= offset < placement_size: the one under the output pixel's
// middle. The picture is drawn by this rule and points are mapped back by
// it, so the two always agree.
inline int ScreenPixelShownAt(int offset, int placement_size, int screen_size) {
  return static_cast<int>((2LL * offset + 1) * screen_size / (2LL * placement_size));
}

// The screen pixel under the output point (x, y in output pixels, fractions
// allowed: the output pixel holding the point counts); false when the point
// lies on a black bar or outside.
bool ScreenPointAt(const ScreenPlacement& placement, int screen_w, int screen_h, double x, double y,
                   ScreenPoint& point);

}  // namespace platform
