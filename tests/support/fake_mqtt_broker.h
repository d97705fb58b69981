// A broker that misbehaves, for tests of the console's side of MQTT: a TCP
// listener on a free loopback port, served by a thread of its own, that
// speaks just enough MQTT 3.1.1 to misbehave in one of three ways. Later
// connections may be relayed byte for byte to a real broker, so that a test
// sees what the console sends once it has left the bad one. It may speak TLS
// with the test CA's server certificate (for 127.0.0.1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace test_support {

struct TestCertificates;

enum class FakeBrokerManner {
  NeverAcknowledges,    // CONNACK, then no PUBACK ever (pings are answered)
  NeverAnswersConnect,  // takes the connection, reads, answers nothing
  AnnouncesHugePacket,  // CONNACK, then a PUBLISH announcing 256 MB, whose
                        // bytes then come a few at a time
  FloodsQos2Publishes,  // CONNACK, then small QoS 2 PUBLISH packets on a
                        // topic nobody subscribed to, as fast as they go
  Acknowledges,         // a broker that does its part: CONNACK, PUBACK,
                        // SUBACK, PINGRESP; floods only while Flood(true)
};

class FakeMqttBroker {
 public:
  // Listens at once. The first `misbehaving` connections are served in the
  // manner given; later ones go to relay_port (with 0, every connection
  // misbehaves). With `tls`, every connection is TLS with its server
  // certificate (what is relayed is the plain MQTT inside).
  explicit FakeMqttBroker(FakeBrokerManner manner, int relay_port = 0, int misbehaving = 1,
                          const TestCertificates* tls = nullptr);
  ~FakeMqttBroker();
  FakeMqttBroker(const FakeMqttBroker&) = delete;
  FakeMqttBroker& operator=(const FakeMqttBroker&) = delete;

  // Until Release, connections are taken but not read: the console waits
  // for its CONNACK and the broker's misbehaviour has not begun. (The TLS
  // handshake is made at once, held or not.)
  void Hold() { held_ = true; }
  void Release() { held_ = false; }
  // With Acknowledges: every connection, present and to come, is flooded
  // with QoS 2 PUBLISH packets while this is on.
  void Flood(bool on) { flood_ = on; }

  int port() const { return port_; }
  std::string Url() const { return (tls_context_ != nullptr ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(port_); }
  // CONNECT packets received, on every connection.
  int Connects() const { return connects_.load(); }
  // PUBLISH packets received on the misbehaving connections.
  int Publishes() const { return publishes_.load(); }
  // Those of them on a topic zelo/<machine>/pack.
  int PackPublishes() const { return pack_publishes_.load(); }
  // Bytes of the huge packet sent so far.
  int64_t BytesDribbled() const { return dribbled_.load(); }
  // QoS 2 PUBLISH packets sent, and the PUBREC packets that answered them
  // (a client that took them in would answer each).
  int64_t Flooded() const { return flooded_.load(); }
  int PubrecsReceived() const { return pubrecs_.load(); }

 private:
  void Serve();

  FakeBrokerManner manner_;
  int relay_port_ = 0;
  int misbehaving_ = 1;
  ssl_ctx_st* tls_context_ = nullptr;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> held_{false};
  std::atomic<bool> flood_{false};
  std::atomic<int> connects_{0};
  std::atomic<int> publishes_{0};
  std::atomic<int> pack_publishes_{0};
  std::atomic<int64_t> dribbled_{0};
  std::atomic<int64_t> flooded_{0};
  std::atomic<int> pubrecs_{0};
  std::thread thread_;
};

}  // namespace test_support
