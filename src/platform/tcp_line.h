// The line to the unit through a serial device server in raw TCP mode: the
// server passes the bytes between its TCP port and the unit's RS-232 line,
// set up on the server as 19200 baud, 8 data bits, even parity, 1 stop bit.
//
// A connection that is refused, cannot be made or goes away is a link error
// like silence on a cable: the link sees no replies and says so on the
// status line, while the line tries again on its own, soon at first and then
// every few seconds, and carries on once the server answers. A dead network
// path is noticed within seconds (unacknowledged data is given up on), not
// after the system's quarter of an hour.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line_device.h"

namespace platform {

class TcpLine final : public LineDevice {
 public:
  // "tcp:HOST:PORT" (HOST a name, an IPv4 address or an IPv6 one in
  // brackets). The name is looked up once, here. The first connection is
  // waited for a moment; a server that does not answer yet is not an error,
  // it is tried again as the line is used.
  static std::unique_ptr<TcpLine> Open(const std::string& path, std::string& error);
  ~TcpLine() override;
  TcpLine(const TcpLine&) = delete;
  TcpLine& operator=(const TcpLine&) = delete;

  int descriptor() const override { return connected_ ? fd_ : -1; }
  bool Write(std::span<const uint8_t> bytes) override;
  void Drain() override {}
  std::size_t ReadAvailable(uint8_t* buffer, std::size_t capacity) override;
  // A raw TCP server sends every byte with its own parity: the
  // resynchronisation byte arrives at the unit as a stray byte between
  // frames, which the unit skips as well.
  void SetOddParity(bool) override {}

  bool connected() const { return connected_; }

 private:
  TcpLine() = default;
  // Moves a connection on: starts one when the back-off has passed, sees
  // whether one under way has been made or has failed.
  void Advance();
  void StartConnecting();
  void Connected();
  void Lost(const std::string& why);

  std::string path_;
  sockaddr_storage address_{};
  socklen_t address_length_ = 0;
  int fd_ = -1;
  bool connected_ = false;
  int64_t connect_started_ms_ = 0;
  int64_t next_attempt_ms_ = 0;
  int64_t back_off_ms_ = 0;
  bool outage_told_ = false;  // this outage is in the log already
};

}  // namespace platform
