#include "support/fake_mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

constexpr uint8_t kConnect = 0x10;
constexpr uint8_t kPublish = 0x30;
constexpr uint8_t kPingRequest = 0xC0;
const std::vector<uint8_t> kConnack = {0x20, 0x02, 0x00, 0x00};
const std::vector<uint8_t> kPingResponse = {0xD0, 0x00};
// A QoS 0 PUBLISH whose remaining length is the largest MQTT can say,
// 268435455 bytes.
const std::vector<uint8_t> kHugeHeader = {0x30, 0xFF, 0xFF, 0xFF, 0x7F};
constexpr int kDribbleBytes = 64;  // every turn of the thread, about 50 a second
constexpr int kTurnMs = 20;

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

bool SendAll(int socket, const std::vector<uint8_t>& bytes) {
  return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// One connection from the console.
struct Client {
  int socket = -1;
  int relay = -1;            // the real broker's side, when relayed
  bool misbehaving = true;
  std::vector<uint8_t> input;  // bytes not yet parsed into packets
  bool huge_started = false;

  ~Client() {
    close(socket);
    if (relay >= 0) close(relay);
  }
};

struct Packet {
  uint8_t type = 0;   // the first byte's upper half
  std::string topic;  // of a PUBLISH
};

// Takes the whole packets at the front of `input`.
std::vector<Packet> TakePackets(std::vector<uint8_t>& input) {
  std::vector<Packet> packets;
  std::size_t at = 0;
  for (;;) {
    std::size_t length = 0;
    std::size_t header = 1;
    int shift = 0;
    bool complete = false;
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
      const std::size_t topic_length = std::min<std::size_t>((input[body] << 8) | input[body + 1], length - 2);
      packet.topic.assign(input.begin() + static_cast<std::ptrdiff_t>(body + 2),
                          input.begin() + static_cast<std::ptrdiff_t>(body + 2 + topic_length));
    }
    packets.push_back(std::move(packet));
    at = body + length;
  }
  input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
  return packets;
}

}  // namespace

FakeMqttBroker::FakeMqttBroker(FakeBrokerManner manner, int relay_port, int misbehaving)
    : manner_(manner), relay_port_(relay_port), misbehaving_(misbehaving) {
  listener_ = LoopbackSocket(0, true);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { Serve(); });
}

FakeMqttBroker::~FakeMqttBroker() {
  if (write(wake_[1], "x", 1) < 0) {}
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void FakeMqttBroker::Serve() {
  std::vector<std::unique_ptr<Client>> clients;
  int accepted = 0;
  for (;;) {
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    const short reading = held_ ? 0 : POLLIN;
    for (const auto& client : clients) {
      fds.push_back({client->socket, reading, 0});
      fds.push_back({client->relay, POLLIN, 0});  // -1 is left alone by poll
    }
    poll(fds.data(), fds.size(), kTurnMs);
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      auto client = std::make_unique<Client>();
      client->socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client->socket >= 0) {
        client->misbehaving = relay_port_ == 0 || accepted < misbehaving_;
        ++accepted;
        if (!client->misbehaving) client->relay = LoopbackSocket(relay_port_, false);
        clients.push_back(std::move(client));
      }
    }
    const std::size_t polled = (fds.size() - 2) / 2;  // a client accepted now is looked at next turn
    for (std::size_t i = 0; i < polled; ++i) {
      Client& client = *clients[i];
      const short from_console = fds[2 + 2 * i].revents;
      const short from_broker = fds[3 + 2 * i].revents;
      bool open = true;
      if (from_console & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t buffer[4096];
        const ssize_t got = recv(client.socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
          open = false;
        } else {
          if (client.relay >= 0) send(client.relay, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
          client.input.insert(client.input.end(), buffer, buffer + got);
          for (const Packet& packet : TakePackets(client.input)) {
            const uint8_t type = packet.type;
            if (type == kConnect) {
              ++connects_;
              if (client.misbehaving && manner_ != FakeBrokerManner::NeverAnswersConnect)
                open = SendAll(client.socket, kConnack);
              if (client.misbehaving && manner_ == FakeBrokerManner::AnnouncesHugePacket) {
                open = open && SendAll(client.socket, kHugeHeader);
                client.huge_started = true;
              }
            } else if (type == kPublish && client.misbehaving) {
              ++publishes_;
              if (packet.topic.ends_with("/pack")) ++pack_publishes_;
            } else if (type == kPingRequest && client.misbehaving &&
                       manner_ != FakeBrokerManner::NeverAnswersConnect) {
              open = SendAll(client.socket, kPingResponse);
            }
          }
        }
      }
      if (open && client.relay >= 0 && (from_broker & (POLLIN | POLLHUP | POLLERR))) {
        uint8_t buffer[4096];
        const ssize_t got = recv(client.relay, buffer, sizeof buffer, 0);
        open = got > 0 && send(client.socket, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) == got;
      }
      if (open && client.huge_started) {
        const std::vector<uint8_t> dribble(kDribbleBytes, 'x');
        const ssize_t sent = send(client.socket, dribble.data(), dribble.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) dribbled_ += sent;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) open = false;
      }
      if (!client.misbehaving && client.relay < 0) open = false;  // the real broker is not there
      if (!open) clients[i].reset();
    }
    std::erase(clients, nullptr);
  }
}

}  // namespace test_support
