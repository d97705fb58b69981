/*
 * Turns a PORT or HOST:PORT text into a non-blocking IPv4 listening socket and hands out accepted
 * connections; path() reports the port actually bound.
 */
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace sim {

std::unique_ptr<TcpListener> TcpListener::open(const std::string& address_text, std::string& error) {
  const std::size_t colon = address_text.rfind(':');
  const std::string host = colon == std::string::npos ? "127.0.0.1" : address_text.substr(0, colon);
  const std::string port_text = colon == std::string::npos ? address_text : address_text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, failed] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port must fill the whole text and fit in 16 bits, so "50x0" and "70000" are both rejected.
  if (failed != std::errc{} || end != port_text.data() + port_text.size() || port > 65535 ||
      inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "not a TCP address (PORT or HOST:PORT): " + address_text;
    return nullptr;
  }
  address.sin_port = htons(static_cast<uint16_t>(port));

  std::unique_ptr<TcpListener> listener(new TcpListener());
  listener->fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // On any failure the listener is dropped as the function returns, and its destructor closes a
  // socket already made.
  if (listener->fd_ < 0 || ::setsockopt(listener->fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(listener->fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener->fd_, 4) != 0) {
    error = "cannot listen on " + address_text + ": " + std::strerror(errno);
    return nullptr;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener->fd_, reinterpret_cast<sockaddr*>(&address), &length);
  listener->path_ = "tcp:" + host + ":" + std::to_string(ntohs(address.sin_port));
  return listener;
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

int TcpListener::accept_connection() const {
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (connection < 0) return -1;
  const int yes = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return connection;
}

}  // namespace sim
