// Compares what a panel shows (a screenshot of the whole output, taken
// through the compositor) with the console's own picture of its screen:
// the screen must fill the panel as large as fits, centred, every panel
// pixel the screen pixel under its middle, black bars around it (the rule
// of the console's full-screen window, platform/screen_placement.h).
//
//   panel_picture_check PANEL.png SCREEN.png
//
// Exit code 0 when they agree, 1 with the first differences, 2 when a
// picture cannot be read, 3 when the panel is black all over (nothing was
// composed onto the output at all).
#include <cstdio>
#include <string>

#include "e2e/screen_picture.h"
#include "platform/screen_placement.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: panel_picture_check PANEL.png SCREEN.png\n");
    return 2;
  }
  const e2e::ScreenPicture panel = e2e::ReadScreenPicture(argv[1]);
  const e2e::ScreenPicture screen = e2e::ReadScreenPicture(argv[2]);
  for (const e2e::ScreenPicture* picture : {&panel, &screen}) {
    if (!picture->ok) {
      std::fprintf(stderr, "%s\n", picture->error.c_str());
      return 2;
    }
  }
  bool all_black = true;
  for (int y = 0; y < panel.height && all_black; ++y)
    for (int x = 0; x < panel.width && all_black; ++x) all_black = panel.At(x, y) == e2e::kBlack;
  if (all_black) {
    std::printf("the panel (%d x %d) is black all over: nothing was composed onto it\n", panel.width, panel.height);
    return 3;
  }
  const platform::ScreenPlacement placement =
      platform::PlaceScreen(panel.width, panel.height, screen.width, screen.height, platform::Scaling::Fit);
  std::printf("panel %d x %d, screen %d x %d shown at %d,%d as %d x %d\n", panel.width, panel.height, screen.width,
              screen.height, placement.x, placement.y, placement.w, placement.h);
  long differences = 0;
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) {
      const int dx = x - placement.x;
      const int dy = y - placement.y;
      const bool on_screen = dx >= 0 && dy >= 0 && dx < placement.w && dy < placement.h;
      const e2e::Colour expected =
          on_screen ? screen.At(platform::ScreenPixelShownAt(dx, placement.w, screen.width),
                                platform::ScreenPixelShownAt(dy, placement.h, screen.height))
                    : e2e::kBlack;
      if (panel.At(x, y) == expected) continue;
      if (++differences <= 5) {
        std::printf("panel pixel %d,%d is %s, the console drew %s there\n", x, y, e2e::Describe(panel.At(x, y)).c_str(),
                    e2e::Describe(expected).c_str());
      }
    }
  }
  if (differences != 0) {
    std::printf("%ld panel pixels differ from the console's picture\n", differences);
    return 1;
  }
  std::printf("every panel pixel shows the console's screen\n");
  return 0;
}
