/*
 * Keeps a non-blocking TCP connection to a device server, treating each connection failure as an
 * outage to wait out. Open parses and resolves the address once and gives the first connect up to
 * two seconds. After that, Write and ReadAvailable call Advance first, which starts an attempt
 * once the back-off has passed or finishes one already under way. Lost closes the socket and
 * doubles the back-off, Connected clears it, and outage_told_ limits the log to one line when an
 * outage begins and one when it ends.
 */
#include "platform/tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace platform {
namespace {

// Open's wait for the first connection, the limit on one attempt, and the first and longest
// back-off.
constexpr int64_t kFirstConnectWaitMs = 2000;
constexpr int64_t kConnectTimeoutMs = 3000;
constexpr int64_t kFirstBackOffMs = 250;
constexpr int64_t kLongestBackOffMs = 8000;
// Data the server has not acknowledged for this long ends the connection.
constexpr unsigned kUnacknowledgedLimitMs = 5000;

// "HOST:PORT" or "[V6]:PORT" after the "tcp:".
bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
  // The last colon splits host from port, so "[::1]:502" gives "[::1]" and "502"; the brackets
  // come off below.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // The port must be 1 to 5 digits within 1..65535, so "0" and "70000" fail.
  return !host.empty() && port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 5 &&
         std::stoi(port) > 0 && std::stoi(port) <= 65535;
}

}  // namespace

std::unique_ptr<TcpLine> TcpLine::Open(const std::string& path, std::string& error) {
  std::string host;
  std::string port;
  if (path.rfind("tcp:", 0) != 0 || !SplitAddress(path.substr(4), host, port)) {
    error = "not a device server address (tcp:HOST:PORT): " + path;
    return nullptr;
  }
  addrinfo wanted{};
  wanted.ai_family = AF_UNSPEC;
  wanted.ai_socktype = SOCK_STREAM;
  wanted.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int failed = ::getaddrinfo(host.c_str(), port.c_str(), &wanted, &found); failed != 0) {
    error = "cannot find the device server " + host + ": " + ::gai_strerror(failed);
    return nullptr;
  }
  std::unique_ptr<TcpLine> line(new TcpLine());
  line->path_ = path;
  std::memcpy(&line->address_, found->ai_addr, found->ai_addrlen);
  line->address_length_ = found->ai_addrlen;
  ::freeaddrinfo(found);

  const int64_t until = MonotonicMs() + kFirstConnectWaitMs;
  line->Advance();
  // Advance returns at once while connecting, so poll waits for writability, at least 1 ms a turn,
  // until the line is connected, has failed (fd_ is -1) or is out of time; the line is returned in
  // every case.
  while (!line->connected_ && line->fd_ >= 0 && MonotonicMs() < until) {
    pollfd waiting{line->fd_, POLLOUT, 0};
    ::poll(&waiting, 1, static_cast<int>(std::max<int64_t>(1, until - MonotonicMs())));
    line->Advance();
  }
  return line;
}

TcpLine::~TcpLine() {
  if (fd_ >= 0) ::close(fd_);
}

void TcpLine::StartConnecting() {
  fd_ = ::socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    Lost(std::string("no socket: ") + std::strerror(errno));
    return;
  }
  const int yes = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  ::setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedLimitMs, sizeof kUnacknowledgedLimitMs);
  ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
  connect_started_ms_ = MonotonicMs();
  // The socket is non-blocking, so connect usually reports EINPROGRESS and Advance finishes the
  // attempt later.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address_), address_length_) == 0) {
    connected_ = true;
  } else if (errno != EINPROGRESS) {
    Lost(std::strerror(errno));
    return;
  }
  if (connected_) Connected();
}

void TcpLine::Connected() {
  connected_ = true;
  if (outage_told_) std::fprintf(stderr, "zelo: the unit's line %s is connected again\n", path_.c_str());
  outage_told_ = false;
  back_off_ms_ = 0;
}

void TcpLine::Advance() {
  if (connected_) return;
  const int64_t now = MonotonicMs();
  if (fd_ < 0) {
    if (now >= next_attempt_ms_) StartConnecting();
    return;
  }
  pollfd waiting{fd_, POLLOUT, 0};
  // Zero timeout, only a look: writable means the attempt has ended, and SO_ERROR tells success
  // from failure.
  if (::poll(&waiting, 1, 0) > 0) {
    int failure = 0;
    socklen_t length = sizeof failure;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &length);
    if (failure != 0) {
      Lost(std::strerror(failure));
      return;
    }
    Connected();
    return;
  }
  if (now - connect_started_ms_ >= kConnectTimeoutMs) Lost("no answer from the device server");
}

void TcpLine::Lost(const std::string& why) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
  // Back-off runs 250, 500, 1000, 2000, 4000, then 8000 ms each time until Connected clears it.
  back_off_ms_ = back_off_ms_ == 0 ? kFirstBackOffMs : std::min(back_off_ms_ * 2, kLongestBackOffMs);
  next_attempt_ms_ = MonotonicMs() + back_off_ms_;
  // Told once an outage, however often the attempts fail.
  if (!outage_told_)
    std::fprintf(stderr, "zelo: the unit's line %s: %s; trying again\n", path_.c_str(), why.c_str());
  outage_told_ = true;
}

bool TcpLine::Write(std::span<const uint8_t> bytes) {
  Advance();
  std::size_t done = 0;
  while (connected_ && done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full send buffer waits up to 100 ms and retries; the loop ends only when all bytes are
    // sent or the line is lost, so false can follow a partial send.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLOUT, 0};
      ::poll(&waiting, 1, 100);
      continue;
    }
    Lost(std::strerror(errno));
  }
  return connected_ && done == bytes.size();
}

std::size_t TcpLine::ReadAvailable(uint8_t* buffer, std::size_t capacity) {
  Advance();
  while (connected_) {
    // A return of 0 from recv means the server closed; after Lost, connected_ is false and the
    // loop ends with 0.
    const ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    Lost(n == 0 ? "the device server closed the connection" : std::strerror(errno));
  }
  return 0;
}

}  // namespace platform
