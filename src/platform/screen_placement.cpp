#include "platform/screen_placement.h"

#include <algorithm>
#include <cmath>

namespace platform {

ScreenPlacement PlaceScreen(int output_w, int output_h, int screen_w, int screen_h) {
  ScreenPlacement placement;
  if (output_w <= 0 || output_h <= 0 || screen_w <= 0 || screen_h <= 0) return placement;
  const int whole = std::min(output_w / screen_w, output_h / screen_h);
  if (whole >= 1) {
    placement.w = screen_w * whole;
    placement.h = screen_h * whole;
  } else {
    const double fraction =
        std::min(static_cast<double>(output_w) / screen_w, static_cast<double>(output_h) / screen_h);
    placement.w = std::max(1, static_cast<int>(std::floor(screen_w * fraction)));
    placement.h = std::max(1, static_cast<int>(std::floor(screen_h * fraction)));
  }
  placement.x = (output_w - placement.w) / 2;
  placement.y = (output_h - placement.h) / 2;
  return placement;
}

bool ScreenPointAt(const ScreenPlacement& placement, int screen_w, int screen_h, double x, double y,
                   ScreenPoint& point) {
  if (placement.w <= 0 || placement.h <= 0) return false;
  const double sx = std::floor((x - placement.x) * screen_w / placement.w);
  const double sy = std::floor((y - placement.y) * screen_h / placement.h);
  if (sx < 0 || sy < 0 || sx >= screen_w || sy >= screen_h) return false;
  point = ScreenPoint{static_cast<int>(sx), static_cast<int>(sy)};
  return true;
}

}  // namespace platform
