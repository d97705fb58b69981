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

// The screen scaled by the largest whole factor that fits the output
// (by a fraction, aspect kept, when not even factor 1 fits) and centred:
// black bars on the sides or above and below.
ScreenPlacement PlaceScreen(int output_w, int output_h, int screen_w, int screen_h);

// The screen pixel under the output point (x, y in output pixels, fractions
// allowed); false when the point lies on a black bar or outside.
bool ScreenPointAt(const ScreenPlacement& placement, int screen_w, int screen_h, double x, double y,
                   ScreenPoint& point);

}  // namespace platform
