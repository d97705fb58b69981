// Screenshots: the framebuffer as an 8-bit palette PNG, so the file holds
// the very palette indices the console drew and its palette, nothing
// converted.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"

namespace platform {

namespace {

constexpr int kPaletteEntries = 256;

std::vector<uint8_t> PaletteBytes(const gfx::Framebuffer& screen) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kPaletteEntries * 3);
  for (const gfx::Rgb& colour : screen.palette()) {
    bytes.push_back(colour.r);
    bytes.push_back(colour.g);
    bytes.push_back(colour.b);
  }
  return bytes;
}

// libpng's simplified interface reports errors in the image record instead
// of through longjmp, which does not mix with C++ objects.
std::string WritePng(const gfx::Framebuffer& screen, const std::string& path) {
  const std::vector<uint8_t> palette = PaletteBytes(screen);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.width());
  image.height = static_cast<png_uint_32>(screen.height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPaletteEntries;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, screen.pixels().data(),
                              static_cast<png_int_32>(screen.width()), palette.data()) != 0;
  const std::string error = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  return error;
}

}  // namespace

// Written beside the target and renamed over it, so whoever watches for the
// file never reads half a picture.
std::string WriteScreenPng(const std::string& path) {
  if (!gfx::GraphicsReady()) return "PNG " + path + ": no screen to write";
  const std::string temporary = path + ".part";
  const std::string error = WritePng(gfx::Screen(), temporary);
  if (!error.empty()) {
    std::remove(temporary.c_str());
    return "PNG " + path + ": " + error;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "PNG " + path + ": cannot rename " + temporary;
  }
  return {};
}

}  // namespace platform
