// The unit's end of the serial line: either a pseudo-terminal whose slave is
// reachable through a symbolic link (for the console on the same machine), or
// a real serial device set to 19200 baud, 8 data bits, even parity, 1 stop
// bit. The descriptor is non-blocking; everything is given back when the
// object goes away.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

namespace sim {

class LineEndpoint {
 public:
  // Opens a pseudo-terminal and links link_path to its slave (an existing
  // symbolic link there is replaced). The unit keeps a descriptor of the
  // slave open itself, so that a console may close and reopen the link at
  // will without the line hanging up.
  static std::unique_ptr<LineEndpoint> open_pseudo_terminal(const std::string& link_path, std::string& error);
  static std::unique_ptr<LineEndpoint> open_device(const std::string& device_path, std::string& error);

  LineEndpoint(const LineEndpoint&) = delete;
  LineEndpoint& operator=(const LineEndpoint&) = delete;
  ~LineEndpoint();

  int fd() const { return fd_; }
  // The path the console opens: the link or the device.
  const std::string& path() const { return path_; }

 private:
  LineEndpoint() = default;

  int fd_ = -1;
  int slave_fd_ = -1;  // pseudo-terminal only
  std::string path_{};
  std::string slave_name_{};  // pseudo-terminal only: where the link points
  bool restore_termios_ = false;
  struct termios saved_termios_ {};
};

}  // namespace sim
