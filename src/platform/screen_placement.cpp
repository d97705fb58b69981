/*
 * Works out where the scaled screen sits, centred, inside the output. It also maps an output point
 * back to a screen pixel through `ScreenPixelShownAt`, the same rule used for drawing, so hit
 * testing matches what is shown.
 */
#include "platform/screen_placement.h"

#include <algorithm>
#include <cmath>

namespace platform {

ScreenPlacement PlaceScreen(int output_w, int output_h, int screen_w, int screen_h, Scaling scaling) {
  ScreenPlacement placement;
  // Any size that is zero or negative gives an all-zero placement, which `ScreenPointAt` rejects.
  if (output_w <= 0 || output_h <= 0 || screen_w <= 0 || screen_h <= 0) return placement;
  // Example: a 1024x768 output with a 320x200 screen gives min(3, 3) = 3. That makes the screen
  // 960x600, placed at (32, 84).
  const int whole = std::min(output_w / screen_w, output_h / screen_h);
  // A factor of 0 means the screen is larger than the output, so even `WholeFactor` falls back to
  // fractional scaling.
  if (whole >= 1 && scaling == Scaling::WholeFactor) {
    placement.w = screen_w * whole;
    placement.h = screen_h * whole;
  } else {
    // The side that limits fills the output exactly; the other keeps the
    // aspect, rounded down.
    if (static_cast<long long>(output_w) * screen_h <= static_cast<long long>(output_h) * screen_w) {
      // Example: in `Fit` mode, a 640x400 screen in a 1024x768 output gives 409600 <= 491520.
      // Width fills, so h = 400*1024/640 = 640 and y = 64.
      placement.w = output_w;
      placement.h = static_cast<int>(static_cast<long long>(screen_h) * output_w / screen_w);
    } else {
      placement.h = output_h;
      placement.w = static_cast<int>(static_cast<long long>(screen_w) * output_h / screen_h);
    }
    // Rounding down can give 0 for extreme aspects, such as a 1000x1 screen in a 10-wide output.
    // The clamp keeps the rectangle non-empty.
    placement.w = std::max(1, placement.w);
    placement.h = std::max(1, placement.h);
  }
  placement.x = (output_w - placement.w) / 2;
  placement.y = (output_h - placement.h) / 2;
  return placement;
}

bool ScreenPointAt(const ScreenPlacement& placement, int screen_w, int screen_h, double x, double y,
                   ScreenPoint& point) {
  if (placement.w <= 0 || placement.h <= 0) return false;
  // `floor` picks the output pixel that holds the point. Points left of or above the placement
  // floor to negative values and are rejected.
  const double column = std::floor(x - placement.x);
  const double row = std::floor(y - placement.y);
  if (column < 0 || row < 0 || column >= placement.w || row >= placement.h) return false;
  point = ScreenPoint{ScreenPixelShownAt(static_cast<int>(column), placement.w, screen_w),
                      ScreenPixelShownAt(static_cast<int>(row), placement.h, screen_h)};
  return true;
}

}  // namespace platform
