// Internal to the platform layer: a picture of palette indices as an 8-bit
// palette PNG in memory, for the browser view (png_writer.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {

// The PNG's bytes; empty with the reason in `error` when libpng refused.
std::string EncodePalettePng(int width, int height, const std::vector<uint8_t>& pixels,
                             const std::array<gfx::Rgb, 256>& palette, std::string& error);

}  // namespace platform
