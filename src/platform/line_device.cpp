/*
 * Opens the console's line by the form of its path, TCP or serial, and gives the device path for
 * COM1 or COM2.
 */
#include "platform/line_device.h"

#include <cstdlib>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/tcp_line.h"

namespace platform {
namespace {

using Opener = std::unique_ptr<LineDevice> (*)(const std::string& path, std::string& error);

// Entries are tried in order, and the first whose prefix starts the path opens it. The empty
// prefix matches every path, so it must stay last.
struct LineKind {
  std::string_view prefix;
  Opener open;
};

// The kinds of line by the start of the path; the last one takes the rest.
constexpr LineKind kLineKinds[] = {
    {"tcp:", [](const std::string& path, std::string& error) -> std::unique_ptr<LineDevice> {
       return TcpLine::Open(path, error);
     }},
    {"", [](const std::string& path, std::string& error) -> std::unique_ptr<LineDevice> {
       return SerialPort::Open(path, error);
     }},
};

}  // namespace

std::unique_ptr<LineDevice> OpenLineDevice(const std::string& path, std::string& error) {
  for (const LineKind& kind : kLineKinds)
    if (path.rfind(kind.prefix, 0) == 0) return kind.open(path, error);
  return nullptr;
}

// An environment variable that is set but empty counts as unset.
std::string SerialDevicePath(bool com2) {
  const char* name = com2 ? "ZELO_COM2" : "ZELO_COM1";
  if (const char* path = std::getenv(name); path != nullptr && *path != '\0') return path;
  return com2 ? "/dev/ttyS1" : "/dev/ttyS0";
}

}  // namespace platform
