/*
 * Owns a FIFO and its two descriptors. open creates the FIFO and opens a non-blocking reader plus
 * a writer that the unit holds itself. read_lines drains whatever is waiting and splits it into
 * lines, and the destructor closes both ends and removes the FIFO. Text after the last newline
 * stays in partial_ between calls, so a line written in pieces comes back whole.
 */
#include "control_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace sim {

ControlChannel::~ControlChannel() {
  if (read_fd_ >= 0) close(read_fd_);
  if (keep_open_fd_ >= 0) close(keep_open_fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

bool ControlChannel::open(const std::string& path, std::string& error) {
  struct stat existing {};
  // lstat does not follow links, so a symbolic link at the path counts as "not a FIFO" and is
  // refused.
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISFIFO(existing.st_mode)) {
      error = path + " exists and is not a FIFO";
      return false;
    }
    unlink(path.c_str());
  }
  if (mkfifo(path.c_str(), 0600) != 0) {
    error = "cannot create the FIFO " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  read_fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The reader is opened first because a non-blocking write-only open of a FIFO with no reader
  // fails.
  keep_open_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (read_fd_ < 0 || keep_open_fd_ < 0) {
    error = "cannot open the FIFO " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> ControlChannel::read_lines() {
  std::vector<std::string> lines;
  std::array<char, 1024> buffer{};
  for (;;) {
    const ssize_t count = read(read_fd_, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    // Since the unit's own writer keeps the pipe open, an empty pipe gives an EAGAIN error rather
    // than end of file. Either ends the drain.
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == '\n') {
        lines.push_back(std::move(partial_));
        partial_.clear();
      } else if (partial_.size() < kMaxLineLength) {
        partial_ += c;
      }
    }
  }
  return lines;
}

}  // namespace sim
