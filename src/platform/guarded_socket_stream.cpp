/*
 * Wraps one accepted socket as the HTTP library's stream, holding all reading to a byte budget and
 * an absolute monotonic deadline, and every wait to short poll slices that notice the stop flag.
 * While the head is read, bytes are handed on a line at a time through line_. That lets the stream
 * count head bytes, refuse an oversized request line or head with its own 414 or 431 answer, and
 * drop Range lines. After the blank line, received_ is handed on as it arrives; bytes before
 * received_at_ are already consumed.
 */
#include "platform/guarded_socket_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"

namespace platform {

namespace {

// The longest a wait goes without looking whether the view is stopping.
constexpr int64_t kStopLookMs = 50;
// Read from the socket at a time: the library reads the head a byte at a
// time, which must not cost a system call each.
constexpr std::size_t kReadPiece = 4096;

// The numeric address and port of one end of a connected socket: the other
// end (peer) or ours.
void EndOf(int socket, bool peer, std::string& ip, int& port) {
  // On any failure ip and port keep what the caller passed in, which is why PeerAddress starts
  // from an empty string.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(socket, raw, &length) : getsockname(socket, raw, &length)) != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

}  // namespace

GuardedSocketStream::GuardedSocketStream(int socket, const StreamLimits& limits, const std::atomic<bool>& stopping)
    : socket_(socket), limits_(limits), stopping_(stopping) {}

bool GuardedSocketStream::WaitFor(short events, int64_t until_ms) const {
  for (;;) {
    if (stopping_.load()) return false;
    // until_ms is absolute, so repeated calls share one deadline: is_readable and Fill both pass
    // request_deadline_ms, however many waits a slow request needs.
    const int64_t left = until_ms - MonotonicMs();
    if (left <= 0) return false;
    pollfd entry{socket_, events, 0};
    // Each poll waits at most 50 ms, so a stop is seen within about that long; a timeout returns 0
    // and just loops to look at the stop and the clock again.
    const int ready = poll(&entry, 1, static_cast<int>(std::min(left, kStopLookMs)));
    // A hang-up or error counts as ready, so the caller's recv sees the end or the error at once
    // instead of waiting out the deadline.
    if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool GuardedSocketStream::is_readable() const {
  // Bytes already buffered, in the pending head line or in received_, make the stream readable
  // without touching the socket.
  return line_at_ < line_.size() || received_at_ < received_.size() ||
         WaitFor(POLLIN, limits_.request_deadline_ms);
}

bool GuardedSocketStream::is_writable() const {
  return WaitFor(POLLOUT, MonotonicMs() + limits_.write_timeout_ms);
}

bool GuardedSocketStream::Fill() {
  // More than a request may hold: whatever follows is not read at all.
  const std::size_t allowed = std::min(kReadPiece, limits_.request_bytes - bytes_read_);
  // Once bytes_read_ reaches request_bytes, allowed is 0 and every later Fill fails; with
  // request_bytes 10000 and 8000 already read, at most 2000 more are asked for.
  if (allowed == 0 || !WaitFor(POLLIN, limits_.request_deadline_ms)) return false;
  received_.erase(0, received_at_);
  received_at_ = 0;
  const std::size_t had = received_.size();
  received_.resize(had + allowed);
  ssize_t got;
  do {
    // MSG_DONTWAIT, because a wrong readiness guess must not block past the deadline.
    got = recv(socket_, received_.data() + had, allowed, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  received_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got <= 0) return false;
  bytes_read_ += static_cast<std::size_t>(got);
  return true;
}

bool GuardedSocketStream::NextHeadLine() {
  for (;;) {
    line_.clear();
    line_at_ = 0;
    for (;;) {
      // The limits are checked before each byte is read, so a line or head may pass its limit by
      // one byte before the refusal; skipped Range lines count toward head_bytes_ too.
      if (first_line_ && line_.size() > limits_.request_line_bytes) {
        AnswerTooLarge(414, "URI Too Long");
        return false;
      }
      if (head_bytes_ > limits_.head_bytes) {
        AnswerTooLarge(431, "Request Header Fields Too Large");
        return false;
      }
      if (received_at_ == received_.size() && !Fill()) return false;
      const char c = received_[received_at_++];
      ++head_bytes_;
      line_ += c;
      if (c == '\n') break;
    }
    const bool first = first_line_;
    first_line_ = false;
    // Only a later line can be the blank one ending the head, so an empty first line does not end
    // it.
    if (!first && (line_ == "\r\n" || line_ == "\n")) in_head_ = false;
    constexpr std::string_view kRange = "range:";
    const bool range = !first && line_.size() >= kRange.size() &&
                       std::equal(kRange.begin(), kRange.end(), line_.begin(),
                                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    // A Range line is read and counted but never handed on; the loop fetches the next line
    // instead.
    if (!range) return true;
  }
}

void GuardedSocketStream::AnswerTooLarge(int status, const char* reason) {
  const std::string text = std::string("the request is too large: ") + reason + "\n";
  const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  (void)send(socket_, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

ssize_t GuardedSocketStream::read(char* ptr, std::size_t size) {
  // A fresh head line is fetched only once the last one is fully handed on; a false NextHeadLine
  // (end, limit, stop or a refusal already sent) ends the request with -1.
  if (line_at_ == line_.size() && in_head_ && !NextHeadLine()) return -1;
  std::string_view from;
  if (line_at_ < line_.size()) {
    from = std::string_view(line_).substr(line_at_);
  } else {
    if (received_at_ == received_.size() && !Fill()) return -1;
    from = std::string_view(received_).substr(received_at_);
  }
  const std::size_t count = std::min(size, from.size());
  // Bytes come from the pending head line if there is one, otherwise straight from received_, and
  // whichever source they came from is advanced.
  std::copy_n(from.data(), count, ptr);
  (line_at_ < line_.size() ? line_at_ : received_at_) += count;
  return static_cast<ssize_t>(count);
}

ssize_t GuardedSocketStream::write(const char* ptr, std::size_t size) {
  if (!is_writable()) return -1;
  ssize_t sent;
  do {
    sent = send(socket_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // Writable but full after all: nothing went, which the library takes as
  // a short write and tries again.
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return sent;
}

void GuardedSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  EndOf(socket_, true, ip, port);
}

void GuardedSocketStream::get_local_ip_and_port(std::string& ip, int& port) const {
  EndOf(socket_, false, ip, port);
}

std::string PeerAddress(int socket) {
  std::string ip;
  int port = 0;
  EndOf(socket, true, ip, port);
  return ip;
}

}  // namespace platform
