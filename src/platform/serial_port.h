// A serial device for the link to the weighing unit: raw mode, 19200 baud,
// 8 data bits, even parity, 1 stop bit. The old settings of the device are
// restored when the port is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

class SerialPort {
 public:
  // Opens and configures the device; nullptr with the reason in error.
  static std::unique_ptr<SerialPort> Open(const std::string& path, std::string& error);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int descriptor() const { return fd_; }
  // Sends all bytes (waits while the device's buffer is full).
  bool Write(std::span<const uint8_t> bytes);
  // Waits until everything written has left the device.
  void Drain();
  // Reads what has arrived, without waiting; returns the number of bytes.
  std::size_t ReadAvailable(uint8_t* buffer, std::size_t capacity);
  // Odd parity for one resynchronisation byte, even parity otherwise.
  void SetOddParity(bool odd);
  // Receiver line errors (framing, parity, overrun, break) counted by the
  // device since it was opened; 0 where the device does not count them.
  long LineErrors() const;

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool have_saved_settings_ = false;
  unsigned char saved_settings_[128] = {};  // the device's termios found at open time
  long line_error_base_ = 0;
  bool parity_settable_ = true;
  mutable bool line_errors_counted_ = true;
};

// The device for COM1 or COM2: ZELO_COM1 / ZELO_COM2, else /dev/ttyS0, /dev/ttyS1.
std::string SerialDevicePath(bool com2);

}  // namespace platform
