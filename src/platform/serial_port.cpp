#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

static_assert(sizeof(termios) <= 128, "saved settings buffer too small");

long ReadLineErrorCount(int fd) {
  serial_icounter_struct counts {};
  if (ioctl(fd, TIOCGICOUNT, &counts) != 0) return 0;
  return static_cast<long>(counts.frame) + counts.parity + counts.overrun + counts.brk + counts.buf_overrun;
}

}  // namespace

std::string SerialDevicePath(bool com2) {
  const char* name = com2 ? "ZELO_COM2" : "ZELO_COM1";
  if (const char* path = std::getenv(name); path != nullptr && *path != '\0') return path;
  return com2 ? "/dev/ttyS1" : "/dev/ttyS0";
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  termios settings {};
  if (tcgetattr(fd, &settings) != 0) {
    error = std::string("not a serial device: ") + std::strerror(errno);
    return nullptr;
  }
  std::memcpy(port->saved_settings_, &settings, sizeof settings);
  port->have_saved_settings_ = true;

  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | CRTSCTS);
  settings.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
  // Parity is sent but not checked on input: a byte with a parity error is
  // taken like any other and caught by the frame checksum.
  settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | IXON | IXOFF);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    // Some pseudo-terminals refuse line settings they cannot carry out (speed,
    // parity). Bytes pass through them unchanged anyway, so raw 8-bit is
    // enough there; a real UART that refuses 19200 8E1 is an error.
    const int refused = errno;
    termios plain {};
    std::memcpy(&plain, port->saved_settings_, sizeof plain);
    cfmakeraw(&plain);
    plain.c_cflag |= CLOCAL | CREAD;
    plain.c_cc[VMIN] = 0;
    plain.c_cc[VTIME] = 0;
    if (refused != EINVAL || tcsetattr(fd, TCSANOW, &plain) != 0) {
      error = std::string("cannot set 19200 8E1: ") + std::strerror(refused);
      return nullptr;
    }
    port->parity_settable_ = false;
  }
  tcflush(fd, TCIOFLUSH);
  port->line_error_base_ = ReadLineErrorCount(fd);
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ < 0) return;
  if (have_saved_settings_) {
    termios settings {};
    std::memcpy(&settings, saved_settings_, sizeof settings);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  ::close(fd_);
}

bool SerialPort::Write(std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLOUT, 0};
      ::poll(&waiting, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

void SerialPort::Drain() {
  while (tcdrain(fd_) != 0 && errno == EINTR) {
  }
}

std::size_t SerialPort::ReadAvailable(uint8_t* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void SerialPort::SetOddParity(bool odd) {
  if (!parity_settable_) return;
  termios settings {};
  if (tcgetattr(fd_, &settings) != 0) return;
  if (odd) {
    settings.c_cflag |= PARODD;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(PARODD);
  }
  tcsetattr(fd_, TCSADRAIN, &settings);
}

long SerialPort::LineErrors() const {
  if (!line_errors_counted_) return 0;
  serial_icounter_struct counts {};
  if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    line_errors_counted_ = false;  // a pseudo-terminal or adapter that does not count
    return 0;
  }
  return static_cast<long>(counts.frame) + counts.parity + counts.overrun + counts.brk + counts.buf_overrun -
         line_error_base_;
}

}  // namespace platform
