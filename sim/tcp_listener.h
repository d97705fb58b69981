// The unit behind a serial device server: a TCP port that takes one
// connection at a time and carries the line's bytes raw, as a device server
// in "raw TCP" mode does. A newer connection replaces the one before (a
// console that starts again after losing the old connection must not wait
// for its half-open socket to time out).
#pragma once

#include <memory>
#include <string>

namespace sim {

class TcpListener {
 public:
  // Listens on "PORT" or "HOST:PORT" (HOST a numeric IPv4 address; 127.0.0.1
  // when left out; PORT 0 takes a free one).
  static std::unique_ptr<TcpListener> open(const std::string& address_text, std::string& error);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int fd() const { return fd_; }
  // The address a console is given: "tcp:HOST:PORT".
  const std::string& path() const { return path_; }
  // A connection waiting to be taken, non-blocking, with small frames sent
  // at once; -1 when there is none.
  int accept_connection() const;

 private:
  TcpListener() = default;
  int fd_ = -1;
  std::string path_;
};

}  // namespace sim
