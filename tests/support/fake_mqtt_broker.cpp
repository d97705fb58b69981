/*
 * A fake MQTT broker whose single thread, Serve, polls the wake pipe, the listener and each
 * client's socket and relay connection in turns of at most kTurnMs. It accepts a connection,
 * optionally makes the TLS handshake, then reads the console's bytes, copies them to the relay if
 * there is one, and parses whole packets with TakePackets. For a misbehaving client it answers or
 * stays silent according to manner_, and on later turns it dribbles or floods. The counters are
 * atomics written by this thread and read by the test's thread through the header's getters. The
 * destructor ends the thread by writing to the wake pipe and joins it before closing anything
 * Serve uses.
 */
#include "support/fake_mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/mqtt_broker.h"

namespace test_support {

namespace {

// These are packet types as the upper half of a packet's first byte, the form TakePackets stores
// in Packet::type and Serve compares against.
constexpr uint8_t kConnect = 0x10;
constexpr uint8_t kPublish = 0x30;
constexpr uint8_t kPingRequest = 0xC0;
constexpr uint8_t kPubrec = 0x50;
constexpr uint8_t kSubscribe = 0x80;
// PUBLISH packets of the flood sent every turn of the thread.
constexpr int kFloodPerTurn = 50;
const std::vector<uint8_t> kConnack = {0x20, 0x02, 0x00, 0x00};
const std::vector<uint8_t> kPingResponse = {0xD0, 0x00};
// A QoS 0 PUBLISH whose remaining length is the largest MQTT can say,
// 268435455 bytes.
const std::vector<uint8_t> kHugeHeader = {0x30, 0xFF, 0xFF, 0xFF, 0x7F};
// One send per turn, with turns of at most kTurnMs (20 ms), gives at most about 50 sends a second,
// so about 3200 bytes a second of the huge packet.
constexpr int kDribbleBytes = 64;  // every turn of the thread, about 50 a second
// This is the longest each poll in Serve waits, in milliseconds. A turn ends sooner when any
// watched descriptor is ready.
constexpr int kTurnMs = 20;
// How long a TLS handshake, read or write may keep the thread waiting.
constexpr int kTlsWaitS = 10;

// Makes a TCP socket on 127.0.0.1. When listening, it binds and listens, and port 0 lets the
// system pick a free port. It throws on failure. Otherwise it connects, and if the connect fails
// it closes the socket and returns -1.
int LoopbackSocket(int port, bool listening) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (listening) {
    if (bind(socket, raw, sizeof address) != 0 || listen(socket, 8) != 0) throw std::runtime_error("no listener");
  } else if (connect(socket, raw, sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

// One connection from the console.
struct Client {
  int socket = -1;
  SSL* tls = nullptr;        // with TLS
  int relay = -1;            // the real broker's side, when relayed
  // This is chosen at accept. A misbehaving client is served in the broker's manner. Any other
  // client is relayed, and only its CONNECT and PUBREC packets are counted.
  bool misbehaving = true;
  std::vector<uint8_t> input;  // bytes not yet parsed into packets
  // Set once the huge header has been sent. From then on, every turn sends one dribble to this
  // client.
  bool huge_started = false;
  bool flooding = false;
  // Holds flood bytes that were built but not yet taken by the socket. It is refilled only when
  // empty, so a packet the socket took in part is finished before new packets start.
  std::vector<uint8_t> flood_pending;
  // The id of the next flood PUBLISH. It wraps from 65535 past 0 to 1.
  uint16_t next_packet_id = 1;

  // The TLS state is freed before the socket it reads from is closed.
  ~Client() {
    SSL_free(tls);
    close(socket);
    if (relay >= 0) close(relay);
  }

  // Bytes from the console: their count, 0 at its end or a failure.
  ssize_t Receive(uint8_t* buffer, std::size_t size) {
    // A -1 from recv is raised to 0, so a failure and the console closing its end look alike to
    // Serve, which then drops the client.
    if (tls == nullptr) return std::max<ssize_t>(recv(socket, buffer, size, 0), 0);
    return std::max(SSL_read(tls, buffer, static_cast<int>(size)), 0);
  }
  // With TLS, whether OpenSSL holds more of what came.
  bool MoreReceived() const { return tls != nullptr && SSL_pending(tls) > 0; }
  // A single send of every byte. It is true only when one call took them all. MSG_NOSIGNAL keeps a
  // closed peer from raising SIGPIPE.
  bool SendAll(const std::vector<uint8_t>& bytes) {
    if (tls == nullptr)
      return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    return SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  }
  // Sends what the socket takes now: the count, 0 when it takes nothing,
  // -1 on a failure.
  ssize_t SendSome(const std::vector<uint8_t>& bytes) {
    if (tls == nullptr) {
      const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // With MSG_DONTWAIT, a full socket gives EAGAIN or EWOULDBLOCK, and that counts as 0 bytes
      // sent, not as a failure.
      return sent >= 0 ? sent : (errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1);
    }
    const int sent = SSL_write(tls, bytes.data(), static_cast<int>(bytes.size()));
    if (sent > 0) return sent;
    // SSL_ERROR_WANT_WRITE counts as nothing taken. The caller passes the same bytes again next
    // turn, which SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER allows from a new buffer.
    return SSL_get_error(tls, sent) == SSL_ERROR_WANT_WRITE ? 0 : -1;
  }
};

// Holds the parts of a parsed packet that Serve acts on. Other packet types fill only `type`.
struct Packet {
  uint8_t type = 0;   // the first byte's upper half
  std::string topic;  // of a PUBLISH
  int qos = 0;        // of a PUBLISH
  uint16_t id = 0;    // of a PUBLISH with QoS 1 or 2, or a SUBSCRIBE
};

// Takes the whole packets at the front of `input`.
std::vector<Packet> TakePackets(std::vector<uint8_t>& input) {
  std::vector<Packet> packets;
  std::size_t at = 0;
  // Each round reads the remaining length after the first byte: seven bits per byte, the low group
  // first, ending at a byte whose top bit is clear. For example, 0x83 0x01 gives 3 + (1 << 7) =
  // 131. A packet whose length bytes or body have not all arrived ends the loop and waits in
  // `input` for the next call.
  for (;;) {
    std::size_t length = 0;
    std::size_t header = 1;
    int shift = 0;
    bool complete = false;
    // `header` counts the first byte plus the length bytes read so far, so the body starts at at +
    // header. At most four length bytes are read. If all four have the top bit set, `complete`
    // stays false and parsing stops there.
    while (at + header < input.size() && header <= 4) {
      const uint8_t byte = input[at + header];
      length |= static_cast<std::size_t>(byte & 0x7F) << shift;
      shift += 7;
      ++header;
      if ((byte & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    if (!complete || at + header + length > input.size()) break;
    Packet packet;
    packet.type = input[at] & 0xF0;
    const std::size_t body = at + header;
    if (packet.type == kPublish && length >= 2) {
      // The topic length is capped at the body less its two length bytes, so a topic length larger
      // than the packet reads no further than the packet's end.
      const std::size_t topic_length = std::min<std::size_t>((input[body] << 8) | input[body + 1], length - 2);
      packet.topic.assign(input.begin() + static_cast<std::ptrdiff_t>(body + 2),
                          input.begin() + static_cast<std::ptrdiff_t>(body + 2 + topic_length));
      // QoS is bits 1 and 2 of the first byte.
      packet.qos = (input[at] >> 1) & 3;
      // The packet id follows the topic only for QoS 1 or 2, and is read only if the body holds
      // both of its bytes.
      if (packet.qos > 0 && 2 + topic_length + 2 <= length)
        packet.id = static_cast<uint16_t>((input[body + 2 + topic_length] << 8) | input[body + 3 + topic_length]);
    }
    if (packet.type == kSubscribe && length >= 2) packet.id = static_cast<uint16_t>((input[body] << 8) | input[body + 1]);
    packets.push_back(std::move(packet));
    at = body + length;
  }
  // Only the parsed bytes are dropped. A partial packet stays at the front of `input`.
  input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
  return packets;
}

}  // namespace

// With tls, the server certificate chain and key are loaded into a server context, and the
// constructor throws if either fails. The thread is started last, once every member that Serve
// uses has been set.
FakeMqttBroker::FakeMqttBroker(FakeBrokerManner manner, int relay_port, int misbehaving,
                               const TestCertificates* tls)
    : manner_(manner), relay_port_(relay_port), misbehaving_(misbehaving) {
  if (tls != nullptr) {
    tls_context_ = SSL_CTX_new(TLS_server_method());
    if (tls_context_ == nullptr ||
        SSL_CTX_use_certificate_chain_file(tls_context_, tls->server_certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_context_, tls->server_key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("no TLS server context");
    // The dribble is written again after the socket was full: the same
    // bytes from another buffer.
    SSL_CTX_set_mode(tls_context_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  }
  // Port 0 lets the system pick the port. getsockname then reads back which one it picked.
  listener_ = LoopbackSocket(0, true);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { Serve(); });
}

// One byte on the wake pipe makes Serve's poll return, and Serve then returns. Only after the join
// are the descriptors closed and the context freed, since Serve uses them. The clients belong to
// Serve's local vector and are freed as Serve returns.
FakeMqttBroker::~FakeMqttBroker() {
  if (write(wake_[1], "x", 1) < 0) {}
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  SSL_CTX_free(tls_context_);
}

void FakeMqttBroker::Serve() {
  // A console that went away is a failed write here, not a signal.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Clients are owned only here. A client that is reset is closed by its destructor and erased at
  // the end of the turn.
  std::vector<std::unique_ptr<Client>> clients;
  // Counts accepted sockets, including those whose TLS handshake then failed. The first
  // misbehaving_ of them misbehave.
  int accepted = 0;
  for (;;) {
    // Rebuilt every turn: the wake pipe and the listener first, then two entries per client (its
    // socket, then its relay) in the order of `clients`.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // While held, a client's socket is polled for no events, so its bytes stay unread. poll still
    // reports POLLHUP and POLLERR.
    const short reading = held_ ? 0 : POLLIN;
    for (const auto& client : clients) {
      fds.push_back({client->socket, reading, 0});
      fds.push_back({client->relay, POLLIN, 0});  // -1 is left alone by poll
    }
    // Returns after at most kTurnMs even when nothing is ready, so dribbles and floods go on every
    // turn.
    poll(fds.data(), fds.size(), kTurnMs);
    // Any event on the wake pipe ends the thread.
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      auto client = std::make_unique<Client>();
      client->socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client->socket >= 0) {
        // With relay_port_ 0, every connection misbehaves. Otherwise the first misbehaving_
        // accepted do, and each later one gets a connection to the real broker, or a relay of -1
        // if that connect failed.
        client->misbehaving = relay_port_ == 0 || accepted < misbehaving_;
        ++accepted;
        if (!client->misbehaving) client->relay = LoopbackSocket(relay_port_, false);
        bool taken = true;
        if (tls_context_ != nullptr) {
          // The handshake waits here for the console's turns, at most a
          // while; later reads and writes wait no longer either.
          const timeval limit{kTlsWaitS, 0};
          setsockopt(client->socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
          setsockopt(client->socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
          client->tls = SSL_new(tls_context_);
          taken = client->tls != nullptr && SSL_set_fd(client->tls, client->socket) == 1 &&
                  SSL_accept(client->tls) == 1;
        }
        // A client whose handshake failed is not kept. Its destructor closes the socket here.
        if (taken) clients.push_back(std::move(client));
      }
    }
    const std::size_t polled = (fds.size() - 2) / 2;  // a client accepted now is looked at next turn
    for (std::size_t i = 0; i < polled; ++i) {
      Client& client = *clients[i];
      const short from_console = fds[2 + 2 * i].revents;
      const short from_broker = fds[3 + 2 * i].revents;
      bool open = true;
      // A hang-up or error also leads to a read, so the console's end shows as 0 from Receive and
      // closes the client.
      bool reading = (from_console & (POLLIN | POLLHUP | POLLERR)) != 0;
      while (open && reading) {
        uint8_t buffer[4096];
        const ssize_t got = client.Receive(buffer, sizeof buffer);
        // Under TLS, OpenSSL may hold decrypted bytes that poll cannot see, so reading goes on
        // while any are pending. A plain socket is read once per turn.
        reading = client.MoreReceived();
        if (got <= 0) {
          open = false;
        } else {
          // Every byte goes to the real broker unparsed. Relayed clients are parsed only so that
          // CONNECT and PUBREC can be counted.
          if (client.relay >= 0) send(client.relay, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
          client.input.insert(client.input.end(), buffer, buffer + got);
          for (const Packet& packet : TakePackets(client.input)) {
            const uint8_t type = packet.type;
            if (type == kConnect) {
              ++connects_;
              // Every manner except NeverAnswersConnect sends the CONNACK.
              if (client.misbehaving && manner_ != FakeBrokerManner::NeverAnswersConnect)
                open = client.SendAll(kConnack);
              if (client.misbehaving && manner_ == FakeBrokerManner::AnnouncesHugePacket) {
                // The huge header follows the CONNACK at once. Its body comes only as dribbles on
                // later turns.
                open = open && client.SendAll(kHugeHeader);
                client.huge_started = true;
              }
              // Outside Acknowledges, flooding starts at CONNECT and is never turned off.
              if (client.misbehaving && manner_ == FakeBrokerManner::FloodsQos2Publishes) client.flooding = true;
            } else if (type == kPubrec) {
              ++pubrecs_;
            } else if (type == kPublish && client.misbehaving && manner_ == FakeBrokerManner::Acknowledges) {
              // With Acknowledges, a PUBLISH takes this branch and not the later one. It is
              // counted in publishes_ but never in pack_publishes_.
              ++publishes_;
              // Only QoS 1 is answered, with the packet's own id. QoS 0 and QoS 2 get nothing
              // back.
              if (packet.qos == 1)
                open = client.SendAll({0x40, 0x02, static_cast<uint8_t>(packet.id >> 8),
                                       static_cast<uint8_t>(packet.id & 0xFF)});
            } else if (type == kSubscribe && client.misbehaving && manner_ == FakeBrokerManner::Acknowledges) {
              // A SUBSCRIBE is answered with its own id, whatever topic filters it holds.
              open = client.SendAll({0x90, 0x03, static_cast<uint8_t>(packet.id >> 8),
                                     static_cast<uint8_t>(packet.id & 0xFF), 0x00});
            } else if (type == kPublish && client.misbehaving) {
              ++publishes_;
              // Any topic that ends in "/pack" counts here, not only zelo/<machine>/pack.
              if (packet.topic.ends_with("/pack")) ++pack_publishes_;
            } else if (type == kPingRequest && client.misbehaving &&
                       manner_ != FakeBrokerManner::NeverAnswersConnect) {
              open = client.SendAll(kPingResponse);
            }
          }
        }
      }
      // A recv of 0 or less from the real broker, or a failed send to the console, closes the
      // console's connection as well.
      if (open && client.relay >= 0 && (from_broker & (POLLIN | POLLHUP | POLLERR))) {
        uint8_t buffer[4096];
        const ssize_t got = recv(client.relay, buffer, sizeof buffer, 0);
        open = got > 0 && client.SendAll(std::vector<uint8_t>(buffer, buffer + got));
      }
      // A full socket takes 0 bytes, which is not counted. Only a failure ends the client.
      if (open && client.huge_started) {
        const std::vector<uint8_t> dribble(kDribbleBytes, 'x');
        const ssize_t sent = client.SendSome(dribble);
        if (sent > 0) dribbled_ += sent;
        if (sent < 0) open = false;
      }
      // With Acknowledges, `flooding` follows Flood() on every turn, for clients already connected
      // and for later ones.
      if (manner_ == FakeBrokerManner::Acknowledges && client.misbehaving) client.flooding = flood_.load();
      if (open && (client.flooding || !client.flood_pending.empty())) {
        // QoS 2 (first byte 0x34): topic "spam/x", a packet id, 100 bytes;
        // a packet the socket took in part goes on first.
        if (client.flood_pending.empty()) {
          for (int n = 0; n < kFloodPerTurn; ++n) {
            const uint16_t id = client.next_packet_id++;
            if (client.next_packet_id == 0) client.next_packet_id = 1;
            const std::vector<uint8_t> head = {0x34, 2 + 6 + 2 + 100, 0x00, 0x06, 's', 'p', 'a', 'm', '/', 'x',
                                               static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF)};
            client.flood_pending.insert(client.flood_pending.end(), head.begin(), head.end());
            client.flood_pending.insert(client.flood_pending.end(), 100, 'q');
          }
          flooded_ += kFloodPerTurn;
        }
        const ssize_t sent = client.SendSome(client.flood_pending);
        if (sent < 0) open = false;
        if (sent > 0) client.flood_pending.erase(client.flood_pending.begin(), client.flood_pending.begin() + sent);
      }
      if (!client.misbehaving && client.relay < 0) open = false;  // the real broker is not there
      // The client is reset here and erased after the loop, so indexes into fds stay matched to
      // `clients` throughout the loop.
      if (!open) clients[i].reset();
    }
    std::erase(clients, nullptr);
  }
}

}  // namespace test_support
