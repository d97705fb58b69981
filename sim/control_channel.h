// The control channel: a named pipe (FIFO) from which the unit reads control
// lines (see control_commands.h). Any number of writers may open it, write
// lines and close it again; the unit holds a writing end itself so that it
// never sees the end of the pipe. The FIFO is removed when the unit ends.
#pragma once

#include <string>
#include <vector>

namespace sim {

class ControlChannel {
 public:
  ControlChannel() = default;
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;
  ~ControlChannel();

  // Creates the FIFO (an old FIFO there is replaced). False with a reason
  // when that fails.
  bool open(const std::string& path, std::string& error);

  int fd() const { return read_fd_; }

  // Reads what is waiting and returns the complete lines.
  std::vector<std::string> read_lines();

 private:
  static constexpr std::size_t kMaxLineLength = 4096;

  std::string path_{};
  int read_fd_ = -1;
  int keep_open_fd_ = -1;
  std::string partial_{};
};

}  // namespace sim
