// What the simulated unit's trace shows of the console's frames.
#pragma once

#include <cstdio>
#include <string>

namespace e2e {

// The trace line of a command frame the unit received: "RX 31 a b c dh dl sum".
inline std::string ReceivedCommand(int a, int b, int c, int d = 0) {
  const int bytes[6] = {0x31, a, b, c, (d >> 8) & 0xFF, d & 0xFF};
  int sum = 0;
  std::string line = "RX";
  char hex[4];
  for (int byte : bytes) {
    sum += byte;
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  std::snprintf(hex, sizeof hex, " %02X", sum & 0xFF);
  return line + hex;
}

}  // namespace e2e
