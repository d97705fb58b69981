/*
 * Opens the unit's end of the line either as a pseudo-terminal master, whose slave stays open and
 * is reached through a symbolic link, or as a real serial device. Both are set to raw 19200 8E1
 * and made non-blocking. Each factory returns nullptr and fills error on the first failing step;
 * the half-built object is then destroyed through its unique_ptr, whose destructor closes whatever
 * was opened. The destructor removes the link only while it still points at this slave, restores
 * the device settings saved at open, and closes the descriptors.
 */
#include "line_endpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// errno is read when this runs, so it must be called directly after the failing call.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Raw bytes at 19200 baud, 8 data bits, even parity, 1 stop bit. Bytes with a
// parity error are passed on as they are: the frame checksums catch them.
bool set_line_settings(int fd) {
  struct termios settings {};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  // The size bits are cleared before CS8 is set. Clearing CSTOPB gives one stop bit, clearing
  // PARODD with PARENB set gives even parity, and clearing CRTSCTS turns off hardware flow
  // control.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | CRTSCTS);
  settings.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
  // With INPCK off, input parity is not checked. With IXON and IXOFF off, XON and XOFF bytes pass
  // through as data.
  settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF);
  // With VMIN and VTIME both zero, read returns at once with whatever has arrived, possibly
  // nothing.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool replace_symlink(const std::string& target, const std::string& link_path, std::string& error) {
  struct stat existing {};
  // A path that does not exist is accepted; only an existing non-link is refused.
  if (lstat(link_path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    error = link_path + " exists and is not a symbolic link";
    return false;
  }
  // Creating the link under a temporary name and then renaming it over the path replaces the link
  // in one step, so a console never finds the path missing.
  const std::string temporary = link_path + ".new" + std::to_string(getpid());
  // symlink fails if its path already exists, so a leftover from a process with the same id is
  // removed first.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = system_error("cannot create the link " + link_path);
    return false;
  }
  if (rename(temporary.c_str(), link_path.c_str()) != 0) {
    error = system_error("cannot create the link " + link_path);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<LineEndpoint> LineEndpoint::open_pseudo_terminal(const std::string& link_path,
                                                                 std::string& error) {
  std::unique_ptr<LineEndpoint> line(new LineEndpoint());
  line->fd_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (line->fd_ < 0) {
    error = system_error("cannot open a pseudo-terminal");
    return nullptr;
  }
  // The close-on-exec flag keeps child processes from inheriting the descriptor.
  fcntl(line->fd_, F_SETFD, FD_CLOEXEC);
  fcntl(line->fd_, F_SETFL, fcntl(line->fd_, F_GETFL) | O_NONBLOCK);
  std::array<char, 256> name{};
  if (grantpt(line->fd_) != 0 || unlockpt(line->fd_) != 0 ||
      ptsname_r(line->fd_, name.data(), name.size()) != 0) {
    error = system_error("cannot prepare the pseudo-terminal");
    // Returning nullptr destroys line, which closes fd_.
    return nullptr;
  }
  line->slave_name_ = name.data();
  line->slave_fd_ = open(line->slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // No echo, no line editing: the slave must pass bytes through untouched,
  // or the unit would read its own replies back.
  if (line->slave_fd_ < 0 || !set_line_settings(line->slave_fd_)) {
    error = system_error("cannot set up " + line->slave_name_);
    return nullptr;
  }
  // The master's settings are applied on a best-effort basis, and failure is ignored.
  set_line_settings(line->fd_);
  if (!replace_symlink(line->slave_name_, link_path, error)) return nullptr;
  line->path_ = link_path;
  return line;
}

std::unique_ptr<LineEndpoint> LineEndpoint::open_device(const std::string& device_path, std::string& error) {
  std::unique_ptr<LineEndpoint> line(new LineEndpoint());
  line->fd_ = open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line->fd_ < 0) {
    error = system_error("cannot open " + device_path);
    return nullptr;
  }
  // The old settings are saved before they are changed. restore_termios_ is set only after the
  // save succeeds, so the destructor never writes back an empty termios.
  if (tcgetattr(line->fd_, &line->saved_termios_) != 0) {
    error = system_error(device_path + " is not a serial device");
    return nullptr;
  }
  line->restore_termios_ = true;
  if (!set_line_settings(line->fd_)) {
    error = system_error("cannot set 19200 8E1 on " + device_path);
    return nullptr;
  }
  // Bytes that were already queued on the device before it was opened are thrown away.
  tcflush(line->fd_, TCIOFLUSH);
  line->path_ = device_path;
  return line;
}

LineEndpoint::~LineEndpoint() {
  if (!slave_name_.empty() && !path_.empty()) {
    // Remove the link only while it is still ours.
    std::array<char, 256> target{};
    // readlink does not add a terminator, so the length is used directly. A target of 255 bytes or
    // more is cut short and will not match, which leaves the link in place.
    const ssize_t length = readlink(path_.c_str(), target.data(), target.size() - 1);
    if (length > 0 && slave_name_ == std::string(target.data(), static_cast<std::size_t>(length)))
      unlink(path_.c_str());
  }
  if (restore_termios_) tcsetattr(fd_, TCSANOW, &saved_termios_);
  if (slave_fd_ >= 0) close(slave_fd_);
  if (fd_ >= 0) close(fd_);
}

}  // namespace sim
