#include "support/network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

namespace {

// A socket bound to a free loopback port; returns the port.
int BindFreePort(int socket) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("no free loopback port");
  socklen_t length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  // getsockname fills sin_port in network byte order, and ntohs turns it into the plain number the
  // callers use.
  return ntohs(address.sin_port);
}

}  // namespace

int FreeLoopbackPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) throw std::runtime_error("no socket");
  const int port = BindFreePort(socket);
  close(socket);
  return port;
}

TakenLoopbackPort::TakenLoopbackPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (socket_ < 0) throw std::runtime_error("no socket");
  port_ = BindFreePort(socket_);
  listen(socket_, 1);
}

TakenLoopbackPort::~TakenLoopbackPort() { close(socket_); }

}  // namespace test_support
