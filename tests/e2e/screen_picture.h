// Screenshots of the console read back as a person would look at them: the
// colours of the pixels, not the palette indices behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Colour&) const = default;
};

// The console's palette entries that the main operation screen shows.
inline constexpr Colour kBackground{128, 128, 128};  // index 0
inline constexpr Colour kBlue{85, 85, 170};          // index 1
inline constexpr Colour kWhite{255, 255, 255};       // index 7
inline constexpr Colour kBlack{0, 0, 0};             // index 8
inline constexpr Colour kLightGrey{153, 153, 153};   // index 15

std::string Describe(const Colour& colour);

struct ScreenPicture {
  bool ok = false;
  std::string error;  // why the file is not a readable PNG
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height pixels, three bytes each

  Colour At(int x, int y) const;
};

// Decodes a PNG file whatever its colour type (the console writes 8-bit
// palette pictures).
ScreenPicture ReadScreenPicture(const std::string& path);

// Checks pixels of the idle main operation screen that hold by the drawing
// rules at either size: the outline and bevel of the whole screen, the
// light-grey panel, the blue logo, a divider of the value block and the
// outlines of a program button and the F1 button. Reports each mismatch as a
// test failure.
void ExpectMainScreen(const ScreenPicture& picture, bool large_screen);

}  // namespace e2e
