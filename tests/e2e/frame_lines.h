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
inline bool PolledOnAfter(const std::string& trace, const std::string& prefix, std::size_t count) {
  const auto last = trace.rfind(prefix);
  if (last == std::string::npos) return false;
  std::size_t polls = 0;
  for (auto at = trace.find("\nRX ", last + 1); at != std::string::npos; at = trace.find("\nRX ", at + 1)) {
    if (trace.compare(at + 1, 9, "RX 31 01 ") != 0) return false;
    if (++polls >= count) return true;
  }
  return false;
}

// A screen that reads the unit's settings block again after it wrote a
// value (and copies what the unit holds into the programs then): the write
// went out, a read of the block came after it, and the console has polled
// on after the last read.
inline bool PolledOnAfterWriteAndRead(const std::string& trace, const std::string& write, std::size_t count) {
  const auto written = trace.rfind(write);
  const std::string read = ReceivedCommand(12, 0, 0);
  return written != std::string::npos && trace.find(read, written) != std::string::npos &&
         PolledOnAfter(trace, read, count);
}

}  // namespace e2e
