// Screenshots: the framebuffer as an 8-bit palette PNG, so the file holds
// the very palette indices the console drew and its palette, nothing
// converted. Written to a file, or into memory for the browser view.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/png_encoding.h"

namespace platform {

namespace {

constexpr int kPaletteEntries = 256;

std::vector<uint8_t> PaletteBytes(const std::array<gfx::Rgb, 256>& palette) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kPaletteEntries * 3);
  for (const gfx::Rgb& colour : palette) {
    bytes.push_back(colour.r);
    bytes.push_back(colour.g);
    bytes.push_back(colour.b);
  }
  return bytes;
}

// libpng's simplified interface reports errors in the image record instead
// of through longjmp, which does not mix with C++ objects.
png_image PaletteImage(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPaletteEntries;
  return image;
}

std::string WritePng(const gfx::Framebuffer& screen, const std::string& path) {
  const std::vector<uint8_t> palette = PaletteBytes(screen.palette());
  png_image image = PaletteImage(screen.width(), screen.height());
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, screen.pixels().data(),
                              static_cast<png_int_32>(screen.width()), palette.data()) != 0;
  const std::string error = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  return error;
}

}  // namespace

std::string EncodePalettePng(int width, int height, const std::vector<uint8_t>& pixels,
                             const std::array<gfx::Rgb, 256>& palette, std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "no picture";
    return {};
  }
  const std::vector<uint8_t> palette_bytes = PaletteBytes(palette);
  png_image image = PaletteImage(width, height);
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  std::string bytes;
  bool written = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width, palette_bytes.data()) != 0;
  if (written) {
    bytes.resize(size);
    written = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), width,
                                        palette_bytes.data()) != 0;
    bytes.resize(size);
  }
  if (!written) {
    error = image.message;
    bytes.clear();
  }
  png_image_free(&image);
  return bytes;
}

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
