// Internal to the platform layer: one connection of the browser view as the
// HTTP library reads and writes it, with the limits a stranger on the plant
// network must not get past. The whole request (line, headers, body) has to
// arrive within a deadline and within a number of bytes, however slowly or
// steadily it trickles in; every wait ends soon after the view stops, so a
// viewer never holds up the console's end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <httplib.h>

namespace platform {

struct StreamLimits {
  int64_t request_deadline_ms = 0;  // monotonic: the request must be in by then
  std::size_t request_bytes = 0;    // the most read from the connection
  int write_timeout_ms = 0;         // one write waiting for the viewer
  // The longest request line (answered 414 beyond) and head (431 beyond):
  // the answer is sent at once and nothing more is read.
  std::size_t request_line_bytes = SIZE_MAX;
  std::size_t head_bytes = SIZE_MAX;
};

class GuardedSocketStream final : public httplib::Stream {
 public:
  GuardedSocketStream(int socket, const StreamLimits& limits, const std::atomic<bool>& stopping);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  // Waits for the socket to become readable (POLLIN) or writable (POLLOUT)
  // until the monotonic time given, in short slices that look at the stop.
  bool WaitFor(short events, int64_t until_ms) const;
  // Reads what the socket has into the buffer (at least a byte, within the
  // request's bytes and time). False at the end of the connection, an
  // error, the deadline, the limit or the stop.
  bool Fill();
  // The next line of the request's head into `line_`, Range headers left
  // out; the blank line that ends the head ends the head mode.
  bool NextHeadLine();
  // Answers a request refused for its size before the HTTP library has its
  // head, and ends the request.
  void AnswerTooLarge(int status, const char* reason);

  int socket_;
  StreamLimits limits_;
  const std::atomic<bool>& stopping_;
  std::size_t bytes_read_ = 0;
  std::size_t head_bytes_ = 0;
  // Received and not yet handed on.
  std::string received_;
  std::size_t received_at_ = 0;
  // The head is handed on a line at a time.
  bool in_head_ = true;
  bool first_line_ = true;
  std::string line_;
  std::size_t line_at_ = 0;
};

// The numeric address of the other end of a connected socket; empty when it
// cannot be told.
std::string PeerAddress(int socket);

}  // namespace platform
