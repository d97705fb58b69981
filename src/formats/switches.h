// Start-up switches held for the whole run, and the version of the console.
#pragma once

#include <cstdint>

namespace formats {

constexpr const char* kConsoleVersion = "05.07";

struct Switches {
  int16_t LinkEnabled = 1;            // -n clears it: no port is touched, nothing is sent
  int16_t FirmwareUpdateAllowed = 0;  // -u
  int16_t UsbStickAllowed = 0;        // -s
  int16_t LoggingSwitch = 0;          // -l
  int16_t UsbOn = 0;                  // environment USB=ON (exact)
  int16_t DisplayReady = 0;           // 1 once the console runs in graphics
  int16_t UseCom2 = 0;                // -2
  int16_t LargeScreen = 0;            // -8: 800 x 600
};

extern Switches switches;

}  // namespace formats
