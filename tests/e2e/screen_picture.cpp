/*
 * Decodes PNG screenshots into packed RGB bytes and checks chosen pixels of the idle main screen
 * against palette colours. ReadScreenPicture fills a ScreenPicture and sets ok only after a full
 * decode. At reads one pixel from it. ExpectMainScreen asserts the size first, then compares each
 * rule's pixel, using Describe to print both colours on a mismatch.
 */
#include "e2e/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

namespace e2e {

std::string Describe(const Colour& colour) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", colour.r, colour.g, colour.b);
  return text;
}

Colour ScreenPicture::At(int x, int y) const {
  // A point outside the picture reads as Colour{}, all zero, which compares equal to kBlack.
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Three bytes per pixel, rows packed: at width 640, pixel (2, 1) starts at (640 + 2) * 3 = 1926;
  // size_t keeps the product from overflowing int.
  const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) * 3;
  return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

// libpng's simplified interface: errors come back in the image record, not
// through longjmp.
ScreenPicture ReadScreenPicture(const std::string& path) {
  ScreenPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    picture.error = path + ": " + image.message;
    png_image_free(&image);
    return picture;
  }
  // Set after begin_read so that finish_read converts any colour type, palette included, to three
  // bytes per pixel; PNG_IMAGE_SIZE below depends on this format.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows are packed at width * 3 bytes; no colormap is needed for RGB
  // output.
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    picture.error = path + ": " + image.message;
    png_image_free(&image);
    return picture;
  }
  picture.ok = true;
  return picture;
}

namespace {

struct PixelRule {
  const char* what;
  int x;
  int y;
  Colour colour;
};

}  // namespace

void ExpectMainScreen(const ScreenPicture& picture, bool large_screen) {
  ASSERT_TRUE(picture.ok) << picture.error;
  // The large screen is the 640 x 480 design scaled by 1.25.
  const int width = large_screen ? 800 : 640;
  const int height = large_screen ? 600 : 480;
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);
  const double scale = large_screen ? 1.25 : 1.0;
  // Truncates: scaled(122) at 1.25 is 152.5, giving 152.
  auto scaled = [scale](double value) { return static_cast<int>(value * scale); };
  const int max_x = width - 1;
  const int max_y = height - 1;
  // The F1 button: 52, 352, 122 x 24 in design units.
  const int button_x = scaled(52);
  const int button_y = scaled(352);
  const int button_w = scaled(122);
  const int button_h = scaled(24);
  // Program button 06: 310, 196, 110 x 20, in the middle of the screen.
  const int program_x = scaled(310);
  const int program_y = scaled(196);
  const int program_w = scaled(110);
  const int logo_x = scaled(12);
  const int logo_y = scaled(10);
  const int logo_size = scaled(20);
  // The logo is 1.8 times as tall as wide: 20 gives 36, and 25 at the large size gives 45.
  const int logo_height = static_cast<int>(logo_size * 1.8);

  // The outline lies on the outermost pixels, while the last column beyond it shows the background
  // colour.
  const PixelRule rules[] = {
      {"outline, top left corner", 0, 0, kBlack},
      {"outline, bottom right corner", max_x - 1, max_y - 1, kBlack},
      {"background beyond the outline", max_x, max_y / 2, kBackground},
      {"bevel, white top line", width / 2, 1, kWhite},
      {"bevel, white right line", max_x - 2, height / 2, kWhite},
      {"panel below the value block", scaled(150), scaled(340), kLightGrey},
      {"panel left of the program list", scaled(295), scaled(200), kLightGrey},
      {"logo, top left corner", logo_x, logo_y, kBlue},
      {"logo, bottom right corner", logo_x + logo_size, logo_y + logo_height, kBlue},
      {"inside the logo", logo_x + logo_size / 6, logo_y + logo_height / 2, kLightGrey},
      {"value block, blue divider", scaled(185), scaled(250), kBlue},
      {"program button 06, black outline on top", program_x + program_w / 2, program_y, kBlack},
      {"program button 06, white bevel", program_x + program_w / 2, program_y + 1, kWhite},
      {"F1 button, black outline on top", button_x + button_w / 2, button_y, kBlack},
      {"F1 button, white bevel", button_x + button_w / 2, button_y + 1, kWhite},
      {"F1 button, black outline on the right", button_x + button_w, button_y + button_h / 2,
       kBlack},
      {"F1 button, face", button_x + button_w - 8, button_y + button_h / 2, kLightGrey},
  };
  for (const PixelRule& rule : rules) {
    EXPECT_EQ(picture.At(rule.x, rule.y), rule.colour)
        << rule.what << " at (" << rule.x << ", " << rule.y << ") is "
        << Describe(picture.At(rule.x, rule.y)) << ", expected " << Describe(rule.colour);
  }
}

}  // namespace e2e
