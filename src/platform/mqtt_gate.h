// The gate between libmosquitto and a broker, on every connection, plain or
// TLS.
//
// libmosquitto (2.0.11 as Debian ships it) reads a packet's fixed header and
// at once reserves the whole length the header announces, before the bytes
// have come, and has no option to refuse a packet by its length: not under
// MQTT 3.1.1, and not under MQTT 5 either, where the Maximum Packet Size the
// client announces in CONNECT only asks the broker to keep to it. A broker,
// or anything else listening on its port, that announces 256 MB has the
// console reserve 256 MB; over TLS a broker with a certificate the console
// trusts (a buggy one, or a hijacked one) can do the same. The console
// subscribes to nothing: all it ever takes from a broker are CONNACK, PUBACK
// and PINGRESP, a few bytes each.
//
// A broker may also send PUBLISH packets unasked (or anything on the path of
// a plain connection may), and libmosquitto keeps every QoS 2 PUBLISH it
// takes until the broker releases it: a broker could fill the console's
// memory with them. So the gate passes libmosquitto only CONNACK, PUBACK and
// PINGRESP. A PUBLISH on the one topic the owner watches (the retained status
// of its machine number) is read by the gate and handed to the owner; every
// other PUBLISH, and PUBREC, PUBREL, PUBCOMP and acknowledgements of
// subscriptions not made, are dropped, and after a few of them the gate ends
// the connection. Packets no broker sends to a client end it at once.
//
// So libmosquitto does not reach the broker itself. It connects to a port on
// the loopback address where the gate listens (the gate takes only the
// connection that comes from libmosquitto's own socket) and speaks plain
// MQTT there, and the gate connects to the broker. On a TLS connection the
// gate does the TLS with OpenSSL: TLS 1.2 at least, the broker's certificate
// verified against the CA file given, else the system's store, and the host
// name (or address) in it checked; the name goes out as SNI. What the console
// sends goes through as it is. Of what the broker sends, the gate reads each
// packet's fixed header and passes the packet on only whole, and only when
// its remaining length is at most kLargestIncomingPacket; a longer one, or a
// header no broker sends, ends the connection at that header, before
// anything is set aside for the packet. Nothing is held beyond a few
// kilobytes either way round (the far side waits, as TCP makes it), plus
// OpenSSL's buffer of one TLS record (16 kB).
//
// The gate has no thread: its owner waits on it and pumps it in its turns,
// and the TLS handshake too goes on in those turns. OpenSSL writes to the
// broker's socket without MSG_NOSIGNAL: the owner's thread keeps SIGPIPE off
// (PrepareNetworkThread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace platform {

// The largest remaining length of a packet taken from a broker: CONNACK,
// PUBACK and PINGRESP have 2 or 0; the rest is room for a broker's small
// surprises (an MQTT 5 CONNACK's properties, a stray small PUBLISH).
constexpr std::size_t kLargestIncomingPacket = 256;
// Packets from a broker the console never asked for, dropped, before the
// connection is ended.
constexpr int kMostUnaskedPackets = 3;
// PUBLISH packets on the watched topic kept for the owner until taken (the
// oldest goes first), and taken on one connection at most.
constexpr std::size_t kWatchedKept = 4;
constexpr int kMostWatchedPackets = 32;

// The local port of a socket; 0 when it has none.
int LocalPortOf(int socket);

class MqttGate {
 public:
  enum class Outcome {
    Open,
    NotFound,     // the host name does not resolve
    Unreachable,  // the broker's port refused the connection, or no route
    Closed,       // the broker or libmosquitto closed its side, or it broke off
    Refused,      // the broker sent a packet the gate does not pass
    Tls,          // TLS failed: set-up, handshake, the certificate or its name
  };

  // Looks the host up (this may wait), starts connecting to the broker and
  // listens on the loopback address for libmosquitto. With `tls`, the
  // broker's certificate must be signed by the CA in `ca_file` (empty: by
  // one the system trusts).
  MqttGate(const std::string& host, int port, bool tls = false, const std::string& ca_file = {});
  ~MqttGate();
  MqttGate(const MqttGate&) = delete;
  MqttGate& operator=(const MqttGate&) = delete;

  // Where libmosquitto is to connect; 0 when the gate could not open.
  int listening_port() const { return listening_port_; }
  Outcome outcome() const { return outcome_; }
  const std::string& detail() const { return detail_; }

  // Waits at most timeout_ms until the gate or libmosquitto's socket
  // (`client_socket`, with `client_writes` when it has bytes to send) has
  // something to do.
  void Wait(int timeout_ms, int client_socket, bool client_writes) const;
  // Moves what is waiting, both ways. `client_port` is the local port of
  // libmosquitto's socket, the only one the gate takes a connection from.
  void Pump(int client_port);

  // libmosquitto subscribed to this topic (QoS 0): its PUBLISH packets and
  // the one SUBACK are the gate's to read, never libmosquitto's.
  void Watch(const std::string& topic);
  // The payloads of the watched topic's PUBLISH packets since the last call.
  std::vector<std::string> TakeWatched();

 private:
  void Fail(Outcome outcome, const std::string& detail);
  void Accept(int client_port);
  bool SetUpTls(const std::string& host, const std::string& ca_file);
  void FinishConnecting();
  void Handshake();
  // Whether bytes may go between the gate and the broker: connected, and
  // with TLS the handshake done.
  bool BrokerReady() const;
  // Ends the connection after an OpenSSL call failed with `error`.
  void TlsFailed(Outcome outcome, const char* where, int error);
  void FromClient();
  void ToBroker();
  void FromBroker();
  void ToClient();
  // Moves the whole packets at the front of incoming_ to to_client_ (or
  // takes or drops them); false when a packet is refused.
  bool PassWholePackets();
  // One whole packet the client is not given; false when it ends the
  // connection.
  bool TakeOrDrop(const uint8_t* packet, std::size_t header_size, std::size_t remaining);

  int listener_ = -1;
  int client_ = -1;  // libmosquitto's connection, accepted
  int broker_ = -1;
  bool broker_connected_ = false;
  ssl_ctx_st* tls_context_ = nullptr;
  ssl_st* tls_ = nullptr;  // with TLS
  bool handshake_done_ = false;
  // What the last OpenSSL call of each kind waits for on the broker's socket
  // (POLLIN or POLLOUT); a TLS read may have to write and a write read.
  short handshake_waits_for_ = 0;
  short read_waits_for_ = 0;
  short write_waits_for_ = 0;
  int write_repeated_ = 0;  // the length of an SSL_write to be repeated; 0: none
  int listening_port_ = 0;
  std::vector<uint8_t> to_broker_;
  std::vector<uint8_t> incoming_;  // from the broker, not yet a whole packet
  std::vector<uint8_t> to_client_;
  std::string watched_topic_;
  int subacks_owed_ = 0;
  int unasked_ = 0;
  int watched_taken_ = 0;
  std::vector<std::string> watched_;
  Outcome outcome_ = Outcome::Open;
  std::string detail_;
};

}  // namespace platform
