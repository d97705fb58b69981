// A serial device for the link to the weighing unit: raw mode, 19200 baud,
// 8 data bits, even parity, 1 stop bit. The old settings of the device are
// restored when the port is closed.
//
// The modem lines are left as the DOS driver left them: RTS is cleared while
// the port is open (DTR stays as found), and DTR and RTS are both set when it
// is closed. Some RS-232/RS-485 converters take their direction from RTS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/line_device.h"

namespace platform {

class SerialPort final : public LineDevice {
 public:
  // Opens the device for this console alone, and configures it; nullptr with
// the reason in error. Taken exclusively: the kernel's exclusive mode
// (TIOCEXCL, on a serial device), a lock on the descriptor, and a lock file in the standard
// place (/run/lock/LCK..ttyS0, holding the PID, as other programs on a
// serial line look for); a device another program holds is refused with
// that program's PID. A
  // serial device that does not take 19200 8E1 is refused; only a
  // pseudo-terminal (a simulated unit), which carries bytes and no line
  // settings, is used as raw 8-bit when it refuses them.
  static std::unique_ptr<SerialPort> Open(const std::string& path, std::string& error);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int descriptor() const override { return fd_; }
  // Sends all bytes (waits while the device's buffer is full).
  bool Write(std::span<const uint8_t> bytes) override;
  void Drain() override;
  // Bytes with a parity or framing error are delivered like any other.
  std::size_t ReadAvailable(uint8_t* buffer, std::size_t capacity) override;
  void SetOddParity(bool odd) override;

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::string lock_file_;  // the UUCP lock file made for the device; empty: none
  bool exclusive_ = false;  // this port set the kernel's exclusive mode
  bool pseudo_terminal_ = false;
  bool have_saved_settings_ = false;
  unsigned char saved_settings_[128] = {};  // the device's termios found at open time
  bool modem_lines_taken_ = false;          // RTS was cleared at open: set DTR and RTS at close
};

// What was found about a device that could not be opened, for telling the
// person who set the PC up what to change.
struct DeviceAccess {
  bool exists = false;            // the path names something (a link is followed)
  std::string link_target;        // the path is a symbolic link to this (even when it dangles)
  unsigned mode = 0;              // permission bits of the device
  std::string owner;              // its owner and group, by name (else the number)
  std::string group;
  std::string user;               // who the console runs as
  bool user_in_group = false;     // that user has the device's group
};

// The reason an open failed with the error number, in words: a missing
// device or a dangling link (the adapter unplugged?), or which user lacks
// which group or permission.
std::string DescribeOpenFailure(int error_number, const DeviceAccess& access);

// Gathers DeviceAccess for the path and the running process.
DeviceAccess InspectDeviceAccess(const std::string& path);

// Whether an open descriptor is the slave side of a pseudo-terminal rather
// than a serial device.
bool IsPseudoTerminal(int fd);

}  // namespace platform
