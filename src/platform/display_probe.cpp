/*
 * Works out why no display can be opened by connecting to it directly. WAYLAND_DISPLAY is probed
 * first by connecting to its socket. A local X display named by DISPLAY is probed by sending the X
 * connection setup with the matching Xauthority cookie and reading the server's verdict. An empty
 * result means one of them accepts; otherwise the texts of the failed probes are joined with "; ".
 * Each socket is closed before returning, and each read waits at most kReplyWaitMs.
 */
#include "platform/display_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

constexpr int kReplyWaitMs = 2000;
// A cookie file holds a few entries of a few dozen bytes.
constexpr std::size_t kLongestCookieFileBytes = 1 << 16;

// An AF_UNIX stream connection; the path starting with '\0' is in the
// abstract namespace, where X servers listen first.
int ConnectUnix(const std::string& path, int& error) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The >= leaves room for the terminating NUL a filesystem path needs.
  if (path.size() >= sizeof address.sun_path) {
    ::close(fd);
    error = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  // An abstract name is counted exactly, since any extra byte would belong to the name; a
  // filesystem path includes its terminating NUL.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                                  (path[0] == '\0' ? 0 : 1));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string WaylandProblem(const std::string& name) {
  std::string path = name;
  // A relative name such as "wayland-0" is looked up under XDG_RUNTIME_DIR.
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
      return "the Wayland display " + name + " cannot be found: XDG_RUNTIME_DIR is not set";
    path = std::string(runtime) + "/" + name;
  }
  int error = 0;
  const int fd = ConnectUnix(path, error);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  // A missing socket or no listener means the compositor is absent; other errors, such as a
  // permission error, are reported as a refusal.
  if (error == ENOENT || error == ECONNREFUSED)
    return "the Wayland display " + name + " is not there (" + path + ": " + std::strerror(error) + ")";
  return "the Wayland display " + name + " refuses the connection (" + path + ": " + std::strerror(error) + ")";
}

struct Cookie {
  std::string name;
  std::string data;
};

uint16_t BigEndian16(const std::vector<uint8_t>& bytes, std::size_t at) {
  // Xauthority lengths are big-endian: bytes 0x00 0x12 give 18.
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The entry of an Xauthority file for this host's local display `number`,
// as Xlib picks it: family local with this host's name, or the wildcard.
std::optional<Cookie> CookieFor(const std::string& number) {
  std::string file;
  // As Xlib: XAUTHORITY when set at all, else ~/.Xauthority.
  if (const char* path = std::getenv("XAUTHORITY"); path != nullptr) {
    file = path;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    file = std::string(home) + "/.Xauthority";
  } else {
    return std::nullopt;
  }
  const auto bytes = ReadFileBytes(file, kLongestCookieFileBytes);
  if (!bytes) return std::nullopt;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  constexpr uint16_t kFamilyLocal = 256;
  constexpr uint16_t kFamilyWild = 65535;
  std::size_t at = 0;
  // Each entry is a 16-bit family followed by four length-prefixed fields: address, display
  // number, authorisation name and data.
  while (at + 2 <= bytes->size()) {
    const uint16_t family = BigEndian16(*bytes, at);
    at += 2;
    std::string fields[4];
    for (std::string& field : fields) {
      // A truncated entry makes the whole file unusable, and no cookie is returned.
      if (at + 2 > bytes->size()) return std::nullopt;
      const std::size_t length = BigEndian16(*bytes, at);
      at += 2;
      if (at + length > bytes->size()) return std::nullopt;
      field.assign(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                   bytes->begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    }
    const bool this_host = family == kFamilyWild || (family == kFamilyLocal && fields[0] == host);
    // An empty display number matches every display; the first matching entry wins.
    if (this_host && (fields[1].empty() || fields[1] == number)) return Cookie{fields[2], fields[3]};
  }
  return std::nullopt;
}

void AppendPadded(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

bool ReadExactly(int fd, uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    pollfd waiting{fd, POLLIN, 0};
    // A poll timeout, or an error including an interrupted poll, ends the read as failed.
    if (::poll(&waiting, 1, kReplyWaitMs) <= 0) return false;
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The X connection set-up (little-endian), answered by the server with
// success, failure or "authenticate", the last two with its reason.
std::string XProblem(const std::string& display, const std::string& number) {
  const std::string path = "/tmp/.X11-unix/X" + number;
  int error = 0;
  // Tries the abstract socket first, then the filesystem one; `error` keeps the last attempt's
  // errno.
  int fd = ConnectUnix(std::string(1, '\0') + path, error);
  if (fd < 0) fd = ConnectUnix(path, error);
  if (fd < 0)
    return "the X display " + display + " is not there (no X server on " + path + ": " + std::strerror(error) + ")";
  const std::optional<Cookie> cookie = CookieFor(number);
  const std::string name = cookie ? cookie->name : "";
  const std::string data = cookie ? cookie->data : "";
  // The 12-byte setup request: byte-order 'l', protocol major version 11, minor 0, then the name
  // and data lengths low byte first.
  std::vector<uint8_t> setup = {'l', 0, 11, 0, 0, 0, static_cast<uint8_t>(name.size()),
                                static_cast<uint8_t>(name.size() >> 8), static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(data.size() >> 8), 0, 0};
  AppendPadded(setup, name);
  AppendPadded(setup, data);
  std::string problem;
  uint8_t head[8] = {};
  // MSG_NOSIGNAL makes a closed socket return an error instead of raising SIGPIPE.
  if (::send(fd, setup.data(), setup.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(setup.size()) ||
      !ReadExactly(fd, head, sizeof head)) {
    problem = "the X display " + display + " does not answer on " + path;
  } else if (head[0] != 1) {
    // The reply's bytes 6 and 7 give the reason length in 4-byte units: 6 means 24 bytes.
    const std::size_t additional = static_cast<std::size_t>(head[6] | head[7] << 8) * 4;
    std::vector<uint8_t> reason(additional);
    std::string words;
    if (ReadExactly(fd, reason.data(), reason.size())) {
      // A failure says how long its reason is; "authenticate" pads it.
      const std::size_t length = head[0] == 0 ? std::min<std::size_t>(head[1], reason.size()) : reason.size();
      words.assign(reason.begin(), reason.begin() + static_cast<std::ptrdiff_t>(length));
      while (!words.empty() && (words.back() == '\0' || words.back() == '\n')) words.pop_back();
    }
    // Names the cookie source that was used, so a refusal can be traced to the Xauthority file.
    problem = "the X display " + display + " refuses the connection: " +
              (words.empty() ? std::string("no reason given") : words) +
              (cookie ? " (with the cookie of " : " (no cookie for it in ") +
              (std::getenv("XAUTHORITY") != nullptr ? "XAUTHORITY" : "~/.Xauthority") + ")";
  }
  ::close(fd);
  return problem;
}

}  // namespace

std::string DisplayProblem() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  const bool has_wayland = wayland != nullptr && *wayland != '\0';
  const bool has_x = x != nullptr && *x != '\0';
  if (!has_wayland && !has_x) return "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string problems;
  if (has_wayland) {
    problems = WaylandProblem(wayland);
    if (problems.empty()) return {};
  }
  if (has_x) {
    // ":0", ":0.0" and "unix:0" are local; "host:0" is not looked at.
    std::string display = x;
    const std::size_t colon = display.rfind(':');
    const std::string host = colon == std::string::npos ? display : display.substr(0, colon);
    // Only an empty host or "unix" is probed; any other host adds no text to the result.
    if (colon != std::string::npos && (host.empty() || host == "unix")) {
      std::string number = display.substr(colon + 1);
      // The screen suffix is dropped: ":0.0" gives the number "0".
      number = number.substr(0, number.find('.'));
      const std::string problem = XProblem(display, number);
      if (problem.empty()) return {};
      problems += (problems.empty() ? "" : "; ") + problem;
    }
  }
  return problems;
}

}  // namespace platform
