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

// Whether the trace shows `count` poll requests (command 1, any page) in a
// row after the last frame with this prefix, and nothing else: the console
// has gone past that frame and whatever it did next.
// `passing`: frames that may stand between the polls (a command the screen
// sends after the one looked for, such as a read of the unit's settings).
inline bool PolledOnAfter(const std::string& trace, const std::string& prefix, std::size_t count,
                          const std::string& passing = "") {
  const auto last = trace.rfind(prefix);
  if (last == std::string::npos) return false;
  std::size_t polls = 0;
  for (auto at = trace.find("\nRX ", last + 1); at != std::string::npos; at = trace.find("\nRX ", at + 1)) {
    if (!passing.empty() && trace.compare(at + 1, passing.size(), passing) == 0) continue;
    if (trace.compare(at + 1, 9, "RX 31 01 ") != 0) return false;
    if (++polls >= count) return true;
  }
  return false;
}

}  // namespace e2e
