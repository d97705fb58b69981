// Ports on the loopback address for tests that start servers.
#pragma once

namespace test_support {

// A TCP port on 127.0.0.1 that nobody listens on right now (the system's
// choice for a socket bound to port 0, let go again at once).
int FreeLoopbackPort();

// Listens on a free loopback port for as long as it lives: a port that is
// taken.
class TakenLoopbackPort {
 public:
  TakenLoopbackPort();
  ~TakenLoopbackPort();
  TakenLoopbackPort(const TakenLoopbackPort&) = delete;
  TakenLoopbackPort& operator=(const TakenLoopbackPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace test_support
