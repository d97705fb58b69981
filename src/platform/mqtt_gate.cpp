/*
 * Sits between libmosquitto and the broker. libmosquitto connects in plain MQTT to a listener on
 * the loopback address, and the gate relays its bytes to the broker over a non-blocking socket,
 * with TLS when asked. Wait polls the sockets for what the current state needs, then Pump runs one
 * round: accepting, finishing the connect, the handshake, and moving bytes each way. Bytes from
 * the broker are cut into whole packets. Only CONNACK, PUBACK and PINGRESP reach libmosquitto, the
 * watched topic's payloads are kept for TakeWatched, and other packets are dropped up to a count.
 * The first failure fixes the outcome and closes libmosquitto's side.
 */
#include "platform/mqtt_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// Bytes held on the way, at most, before the gate stops reading that side.
constexpr std::size_t kHeldToBroker = 256 * 1024;  // a window of pack messages
// Wait and FromBroker stop reading the broker once this much waits for libmosquitto, so a slow
// reader holds the other side back instead of the buffer growing.
constexpr std::size_t kHeldToClient = 16 * 1024;
constexpr std::size_t kReadBytes = 4096;
// ToBroker hands OpenSSL at most this many bytes per call, so one SSL_write fills at most one
// record.
constexpr int kLargestTlsWrite = 16 * 1024;  // one TLS record

// Takes the oldest error OpenSSL queued, as text, and clears the rest, so a later failure is not
// described by an older error.
std::string ErrorQueueText() {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return "no reason given";
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return text;
}

std::string ErrnoText(const char* what, int errno_value) {
  return std::string(what) + ": " + std::strerror(errno_value);
}

// EINTR counts with the would-block errors: the socket is simply tried again in the next round.
bool WouldBlock(int errno_value) { return errno_value == EAGAIN || errno_value == EWOULDBLOCK || errno_value == EINTR; }

// The remaining length of the fixed header at the front of `bytes`: its
// value and the header's size; size 0 while the header is not whole, -1 when
// it is malformed (more than four length bytes).
struct FixedHeader {
  std::size_t remaining = 0;
  int size = 0;
};
// Byte 0 holds the type and flags. The length starts at byte 1, seven bits per byte, lowest first,
// with the high bit set when another byte follows. Example: 30 C1 02 gives 0x41 + 2*128 = 321
// remaining bytes and a 3-byte header. A fifth length byte is refused.
FixedHeader ReadFixedHeader(const std::vector<uint8_t>& bytes) {
  FixedHeader header;
  std::size_t multiplier = 1;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if (i > 4) return {0, -1};
    header.remaining += (bytes[i] & 0x7Fu) * multiplier;
    multiplier *= 128;
    if ((bytes[i] & 0x80u) == 0) {
      header.size = static_cast<int>(i) + 1;
      return header;
    }
  }
  return header;
}

}  // namespace

// Returns 0 when the address cannot be read or is neither IPv4 nor IPv6. Accept uses the result to
// tell libmosquitto's connection from any other.
int LocalPortOf(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

// TLS is prepared before the lookup, since the SSL object needs no socket yet. Each address is
// tried in turn with a non-blocking connect, and EINPROGRESS counts as started; FinishConnecting
// reads the result later. When none starts, the last address's errno is reported.
MqttGate::MqttGate(const std::string& host, int port, bool tls, const std::string& ca_file)
    : handshake_waits_for_(POLLOUT), read_waits_for_(POLLIN), write_waits_for_(POLLOUT) {
  if (tls && !SetUpTls(host, ca_file)) return;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    Fail(Outcome::NotFound, std::string("lookup of ") + host + ": " + gai_strerror(lookup));
    return;
  }
  int last_errno = 0;
  for (addrinfo* address = found; address != nullptr && broker_ < 0; address = address->ai_next) {
    const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
      last_errno = errno;
      continue;
    }
    if (connect(socket, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
      broker_ = socket;
    } else {
      last_errno = errno;
      close(socket);
    }
  }
  freeaddrinfo(found);
  if (broker_ < 0) {
    Fail(Outcome::Unreachable, ErrnoText("connect", last_errno));
    return;
  }
  // Bound to the loopback address with port 0, so the system picks a free port; listening_port_ is
  // the port libmosquitto is told to connect to.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
      listen(listener_, 4) != 0) {
    Fail(Outcome::Closed, ErrnoText("gate on the loopback address", errno));
    return;
  }
  listening_port_ = LocalPortOf(listener_);
}

// SSL_free and SSL_CTX_free do nothing with null, which covers a gate without TLS or one whose
// set-up stopped early.
MqttGate::~MqttGate() {
  // No close_notify: libmosquitto's DISCONNECT, when there is one, has said
  // goodbye already, and the broker's side may be gone.
  SSL_free(tls_);
  SSL_CTX_free(tls_context_);
  for (int socket : {listener_, client_, broker_})
    if (socket >= 0) close(socket);
}

// Requires TLS 1.2 or later and a verified peer certificate, trusted through the given CA file or
// else the system's store.
bool MqttGate::SetUpTls(const std::string& host, const std::string& ca_file) {
  ERR_clear_error();
  tls_context_ = SSL_CTX_new(TLS_client_method());
  if (tls_context_ == nullptr) {
    Fail(Outcome::Tls, "TLS set-up: " + ErrorQueueText());
    return false;
  }
  SSL_CTX_set_min_proto_version(tls_context_, TLS1_2_VERSION);
  SSL_CTX_set_verify(tls_context_, SSL_VERIFY_PEER, nullptr);
  // A broker that drops the connection without TLS's goodbye has closed it
  // all the same: MQTT's packets say where they end, and the gate passes
  // only whole ones.
  SSL_CTX_set_options(tls_context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  const int trusted = ca_file.empty() ? SSL_CTX_set_default_verify_paths(tls_context_)
                                      : SSL_CTX_load_verify_locations(tls_context_, ca_file.c_str(), nullptr);
  if (trusted != 1) {
    Fail(Outcome::Tls, "TLS set-up: CA " + (ca_file.empty() ? std::string("store of the system") : ca_file) +
                           ": " + ErrorQueueText());
    return false;
  }
  tls_ = SSL_new(tls_context_);
  if (tls_ == nullptr) {
    Fail(Outcome::Tls, "TLS set-up: " + ErrorQueueText());
    return false;
  }
  // to_broker_ may be moved between a write that has to wait and its
  // repetition; only its front must stay the same, and it does.
  SSL_set_mode(tls_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  in_addr address4{};
  in6_addr address6{};
  int named = 0;
  // A host given as an IPv4 or IPv6 literal is checked against the certificate's IP addresses and
  // sends no server name. A host name is sent as SNI and must match, with no partial wildcards.
  if (inet_pton(AF_INET, host.c_str(), &address4) == 1 || inet_pton(AF_INET6, host.c_str(), &address6) == 1) {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls_), host.c_str());
  } else {
    SSL_set_hostflags(tls_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    named = SSL_set_tlsext_host_name(tls_, host.c_str()) == 1 && SSL_set1_host(tls_, host.c_str()) == 1;
  }
  if (named != 1) {
    Fail(Outcome::Tls, "TLS set-up: the name " + host + ": " + ErrorQueueText());
    return false;
  }
  // Client mode only. The socket is attached in FinishConnecting once connected, as the broker
  // socket does not exist yet at this point.
  SSL_set_connect_state(tls_);
  return true;
}

// Only the first failure is kept, so a later one, often a consequence of the first, cannot
// overwrite the reason.
void MqttGate::Fail(Outcome outcome, const std::string& detail) {
  if (outcome_ != Outcome::Open) return;
  outcome_ = outcome;
  detail_ = detail;
  // libmosquitto learns of it as a connection closed under it.
  if (client_ >= 0) shutdown(client_, SHUT_RDWR);
}

// Builds one poll over libmosquitto's own socket and the gate's sockets, asking each only for what
// the next Pump can use, then sleeps until one is ready or timeout_ms passes. After a failure only
// libmosquitto's socket is watched.
void MqttGate::Wait(int timeout_ms, int client_socket, bool client_writes) const {
  std::vector<pollfd> waits;
  if (client_socket >= 0)
    waits.push_back({client_socket, static_cast<short>(POLLIN | (client_writes ? POLLOUT : 0)), 0});
  if (outcome_ == Outcome::Open) {
    if (client_ < 0 && listener_ >= 0) waits.push_back({listener_, POLLIN, 0});
    if (client_ >= 0) {
      // libmosquitto's side is read only while the queue to the broker has room, so a broker that
      // stops taking bytes slows libmosquitto instead of growing the queue.
      short events = to_broker_.size() < kHeldToBroker ? POLLIN : 0;
      if (!to_client_.empty()) events |= POLLOUT;
      waits.push_back({client_, events, 0});
    }
    if (broker_ >= 0) {
      short events = 0;
      // Until the connect completes, writability signals that it ended. During the handshake, the
      // direction OpenSSL last asked for is polled.
      if (!broker_connected_) {
        events = POLLOUT;
      } else if (tls_ != nullptr && !handshake_done_) {
        events = handshake_waits_for_;
      } else {
        // With TLS the direction comes from the last SSL_write or SSL_read, since either may need
        // the other direction of the socket.
        if (!to_broker_.empty()) events |= tls_ != nullptr ? write_waits_for_ : POLLOUT;
        if (to_client_.size() < kHeldToClient) {
          events |= tls_ != nullptr ? read_waits_for_ : POLLIN;
          // OpenSSL may hold decrypted bytes the socket no longer shows.
          if (tls_ != nullptr && SSL_pending(tls_) > 0) timeout_ms = 0;
        }
      }
      waits.push_back({broker_, events, 0});
    }
  }
  poll(waits.data(), waits.size(), timeout_ms);
}

// Each step runs only while the outcome is still Open, so a failure stops the rest of the round.
// Because of the order, bytes read from libmosquitto can leave for the broker in the same round,
// and whole packets from the broker reach libmosquitto in the same round.
void MqttGate::Pump(int client_port) {
  if (outcome_ == Outcome::Open) Accept(client_port);
  if (outcome_ == Outcome::Open) FinishConnecting();
  if (outcome_ == Outcome::Open) Handshake();
  if (outcome_ == Outcome::Open) FromClient();
  if (outcome_ == Outcome::Open) ToBroker();
  if (outcome_ == Outcome::Open) FromBroker();
  if (outcome_ == Outcome::Open) ToClient();
}

// Accepts until libmosquitto's connection is found or no connection waits. Once it is found, the
// listener is closed so nothing more can connect. With client_port 0, every connection is turned
// away.
void MqttGate::Accept(int client_port) {
  while (client_ < 0 && listener_ >= 0) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int socket = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) return;
    // Another program on this computer may knock on the gate too: only the
    // connection from libmosquitto's own socket is let through.
    if (client_port != 0 && ntohs(peer.sin_port) == client_port && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
      client_ = socket;
      close(listener_);
      listener_ = -1;
    } else {
      close(socket);
    }
  }
}

// The zero-timeout poll only checks whether the non-blocking connect has ended; SO_ERROR then
// tells success from failure. Refused, unreachable and timed-out connects become Unreachable, and
// any other error becomes Closed.
void MqttGate::FinishConnecting() {
  if (broker_connected_) return;
  pollfd writable{broker_, POLLOUT, 0};
  if (poll(&writable, 1, 0) <= 0) return;
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(broker_, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error == 0) {
    broker_connected_ = true;
    if (tls_ != nullptr && SSL_set_fd(tls_, broker_) != 1) Fail(Outcome::Tls, "TLS set-up: " + ErrorQueueText());
  } else if (error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH || error == ETIMEDOUT) {
    Fail(Outcome::Unreachable, ErrnoText("connect", error));
  } else {
    Fail(Outcome::Closed, ErrnoText("connect", error));
  }
}

// Advances the handshake as far as the socket allows; WANT_READ or WANT_WRITE records the
// direction Wait must poll. On any other error, a failed certificate check is reported with its
// own reason before falling back to the general TLS error.
void MqttGate::Handshake() {
  if (tls_ == nullptr || handshake_done_ || !broker_connected_) return;
  ERR_clear_error();
  const int result = SSL_do_handshake(tls_);
  if (result == 1) {
    handshake_done_ = true;
    return;
  }
  const int error = SSL_get_error(tls_, result);
  if (error == SSL_ERROR_WANT_READ) {
    handshake_waits_for_ = POLLIN;
  } else if (error == SSL_ERROR_WANT_WRITE) {
    handshake_waits_for_ = POLLOUT;
  } else if (const long verified = SSL_get_verify_result(tls_); verified != X509_V_OK) {
    ERR_clear_error();
    Fail(Outcome::Tls, std::string("certificate verify failed: ") + X509_verify_cert_error_string(verified));
  } else {
    TlsFailed(Outcome::Tls, "TLS handshake", error);
  }
}

bool MqttGate::BrokerReady() const { return broker_connected_ && (tls_ == nullptr || handshake_done_); }

// errno is read first, before another call can change it. A zero return, or a syscall error with
// an empty queue and errno 0, means the broker closed the connection. A syscall error with errno
// set gives errno's text, and anything else gives OpenSSL's queued reason.
void MqttGate::TlsFailed(Outcome outcome, const char* where, int error) {
  const int errno_value = errno;
  std::string detail = where;
  if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno_value == 0))
    detail += ": the broker closed the connection";
  else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
    detail += std::string(": ") + std::strerror(errno_value);
  else
    detail += ": " + ErrorQueueText();
  ERR_clear_error();
  Fail(outcome, detail);
}

// Reads at most kReadBytes per round, so the queue can pass kHeldToBroker by less than one read.
// On end of file, whatever is queued, such as libmosquitto's DISCONNECT, is tried once before the
// gate fails as Closed.
void MqttGate::FromClient() {
  if (client_ < 0 || to_broker_.size() >= kHeldToBroker) return;
  uint8_t buffer[kReadBytes];
  const ssize_t got = recv(client_, buffer, sizeof buffer, 0);
  if (got > 0) {
    to_broker_.insert(to_broker_.end(), buffer, buffer + got);
  } else if (got == 0) {
    // libmosquitto closed its side: its goodbye, if any, goes on first.
    ToBroker();
    Fail(Outcome::Closed, "the client closed the connection");
  } else if (!WouldBlock(errno)) {
    Fail(Outcome::Closed, ErrnoText("from the client", errno));
  }
}

// With TLS at most one record is written per round. When OpenSSL asks for a write to be repeated,
// it is repeated with the same length, kept in write_repeated_, and Wait polls the direction
// OpenSSL named. Only the bytes taken are removed from the front of the queue.
void MqttGate::ToBroker() {
  if (!BrokerReady() || to_broker_.empty()) return;
  if (tls_ != nullptr) {
    const int length =
        write_repeated_ > 0 ? write_repeated_ : static_cast<int>(std::min<std::size_t>(to_broker_.size(), kLargestTlsWrite));
    ERR_clear_error();
    errno = 0;
    const int sent = SSL_write(tls_, to_broker_.data(), length);
    if (sent > 0) {
      write_repeated_ = 0;
      write_waits_for_ = POLLOUT;
      to_broker_.erase(to_broker_.begin(), to_broker_.begin() + sent);
      return;
    }
    const int error = SSL_get_error(tls_, sent);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
      write_repeated_ = length;  // OpenSSL wants the same call again
      write_waits_for_ = error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    } else {
      TlsFailed(Outcome::Closed, "to the broker", error);
    }
    return;
  }
  // MSG_NOSIGNAL makes a closed peer an EPIPE error here rather than a SIGPIPE.
  const ssize_t sent = send(broker_, to_broker_.data(), to_broker_.size(), MSG_NOSIGNAL);
  if (sent > 0)
    to_broker_.erase(to_broker_.begin(), to_broker_.begin() + sent);
  else if (sent < 0 && !WouldBlock(errno))
    Fail(Outcome::Closed, ErrnoText("to the broker", errno));
}

// One read per round. Decrypted bytes OpenSSL still holds are picked up through the zero timeout
// Wait sets on SSL_pending. What arrives joins incoming_ and is cut into whole packets.
void MqttGate::FromBroker() {
  if (!BrokerReady() || to_client_.size() >= kHeldToClient) return;
  uint8_t buffer[kReadBytes];
  if (tls_ != nullptr) {
    ERR_clear_error();
    errno = 0;
    const int got = SSL_read(tls_, buffer, sizeof buffer);
    if (got > 0) {
      read_waits_for_ = POLLIN;
      incoming_.insert(incoming_.end(), buffer, buffer + got);
      PassWholePackets();
      return;
    }
    const int error = SSL_get_error(tls_, got);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      read_waits_for_ = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      return;
    }
    ToClient();  // the acknowledgements that came before the end still count
    if (error == SSL_ERROR_ZERO_RETURN)
      Fail(Outcome::Closed, "the broker closed the connection");
    else
      TlsFailed(Outcome::Closed, "from the broker", error);
    return;
  }
  const ssize_t got = recv(broker_, buffer, sizeof buffer, 0);
  if (got > 0) {
    incoming_.insert(incoming_.end(), buffer, buffer + got);
    PassWholePackets();
  } else if (got == 0) {
    ToClient();  // the acknowledgements that came before the end still count
    Fail(Outcome::Closed, "the broker closed the connection");
  } else if (!WouldBlock(errno)) {
    Fail(Outcome::Closed, ErrnoText("from the broker", errno));
  }
}

namespace {

// The packets of MQTT 3.1.1 by the upper half of their first byte.
enum PacketType : unsigned {
  kConnect = 1,
  kConnack = 2,
  kPublish = 3,
  kPuback = 4,
  kPubrec = 5,
  kPubrel = 6,
  kPubcomp = 7,
  kSubscribe = 8,
  kSuback = 9,
  kUnsubscribe = 10,
  kUnsuback = 11,
  kPingreq = 12,
  kPingresp = 13,
  kDisconnect = 14,
};

// Masking with 15 keeps the index within the sixteen names.
const char* PacketName(unsigned type) {
  static constexpr const char* kNames[16] = {"reserved", "CONNECT", "CONNACK", "PUBLISH", "PUBACK", "PUBREC",
                                             "PUBREL", "PUBCOMP", "SUBSCRIBE", "SUBACK", "UNSUBSCRIBE",
                                             "UNSUBACK", "PINGREQ", "PINGRESP", "DISCONNECT", "reserved"};
  return kNames[type & 15u];
}

}  // namespace

// Only one topic is watched, and a later call replaces it. Each call owes one SUBACK, which
// TakeOrDrop swallows instead of counting it as unasked.
void MqttGate::Watch(const std::string& topic) {
  watched_topic_ = topic;
  ++subacks_owed_;
}

std::vector<std::string> MqttGate::TakeWatched() { return std::exchange(watched_, {}); }

// Handles a packet libmosquitto does not get. A PUBLISH on the watched topic keeps its payload, an
// owed SUBACK is taken, and anything else is dropped and counted. Returns false once a limit is
// passed, after the gate has failed as Refused.
bool MqttGate::TakeOrDrop(const uint8_t* packet, std::size_t header_size, std::size_t remaining) {
  const unsigned type = packet[0] >> 4;
  const uint8_t* body = packet + header_size;
  if (type == kPublish && remaining >= 2) {
    const std::size_t topic_length = (std::size_t{body[0]} << 8) | body[1];
    const unsigned qos = (packet[0] >> 1) & 3u;
    // The payload follows the two-byte topic length, the topic and, for QoS 1 or 2, a two-byte
    // packet id. Example: topic a/b at QoS 1 gives 2 + 3 + 2 = 7. Checking payload_at against
    // remaining keeps the topic compare and the payload inside the packet.
    const std::size_t payload_at = 2 + topic_length + (qos > 0 ? 2 : 0);
    if (!watched_topic_.empty() && payload_at <= remaining &&
        std::string_view(reinterpret_cast<const char*>(body + 2), topic_length) == watched_topic_) {
      if (++watched_taken_ > kMostWatchedPackets) {
        Fail(Outcome::Refused, "more than " + std::to_string(kMostWatchedPackets) + " messages on " +
                                   watched_topic_ + " on one connection");
        return false;
      }
      // Only the newest kWatchedKept payloads wait for TakeWatched; the oldest is dropped first.
      if (watched_.size() == kWatchedKept) watched_.erase(watched_.begin());
      watched_.emplace_back(reinterpret_cast<const char*>(body + payload_at), remaining - payload_at);
      return true;
    }
  }
  if (type == kSuback && subacks_owed_ > 0) {
    --subacks_owed_;
    return true;
  }
  if (++unasked_ > kMostUnaskedPackets) {
    Fail(Outcome::Refused, std::string("the broker sends what the console never asked for (") + PacketName(type) +
                               (type == kPublish ? ", QoS " + std::to_string((packet[0] >> 1) & 3u) : "") +
                               "); the console subscribes to nothing it does not read");
    return false;
  }
  return true;
}

// Takes whole packets off the front of incoming_ until only a partial one remains, and returns
// false after a failure. The announced length is checked as soon as the header is whole, so an
// oversized packet is refused before its body is collected.
bool MqttGate::PassWholePackets() {
  while (!incoming_.empty()) {
    const unsigned type = incoming_[0] >> 4;
    // Reserved, or sent only by a client: no broker sends them.
    if (type == 0 || type == 15 || type == kConnect || type == kSubscribe || type == kUnsubscribe ||
        type == kPingreq || type == kDisconnect) {
      char text[96];
      std::snprintf(text, sizeof text, "not an MQTT packet from a broker (first byte 0x%02X, %s)", incoming_[0],
                    PacketName(type));
      Fail(Outcome::Refused, text);
      return false;
    }
    const FixedHeader header = ReadFixedHeader(incoming_);
    if (header.size < 0) {
      Fail(Outcome::Refused, "malformed packet length");
      return false;
    }
    if (header.size == 0) return true;  // the header is not whole yet
    if (header.remaining > kLargestIncomingPacket) {
      Fail(Outcome::Refused, "a packet of " + std::to_string(header.remaining) + " bytes announced; at most " +
                                 std::to_string(kLargestIncomingPacket) + " taken");
      return false;
    }
    // Example: a PUBACK, 40 02 and a two-byte id, has a 2-byte header and 2 remaining, 4 bytes in
    // all.
    const std::size_t whole = static_cast<std::size_t>(header.size) + header.remaining;
    if (incoming_.size() < whole) return true;
    // libmosquitto gets only what it needs: the answers to what it sent.
    if (type == kConnack || type == kPuback || type == kPingresp) {
      to_client_.insert(to_client_.end(), incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(whole));
    } else if (!TakeOrDrop(incoming_.data(), static_cast<std::size_t>(header.size), header.remaining)) {
      return false;
    }
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(whole));
  }
  return true;
}

// Sends as much as libmosquitto's socket takes; the rest stays queued for a later round.
void MqttGate::ToClient() {
  if (client_ < 0 || to_client_.empty()) return;
  const ssize_t sent = send(client_, to_client_.data(), to_client_.size(), MSG_NOSIGNAL);
  if (sent > 0)
    to_client_.erase(to_client_.begin(), to_client_.begin() + sent);
  else if (sent < 0 && !WouldBlock(errno))
    Fail(Outcome::Closed, ErrnoText("to the client", errno));
}

}  // namespace platform
