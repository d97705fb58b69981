// One connection to the plant's MQTT broker through libmosquitto, driven
// entirely by its owner's thread: connecting, the network turns (which also
// run the broker's acknowledgements) and publishing all happen in calls made
// by that thread, so nothing here starts a thread of its own.
//
// A connection object is one attempt. When it fails or ends, its owner drops
// it and makes a new one after a pause; libmosquitto's own queue of unsent
// messages goes with it, so the only record of what still has to go out is
// the owner's (the outbox), and nothing is sent twice behind its back.
//
// libmosquitto reaches the broker through the gate of mqtt_gate.h, which
// does the TLS on an mqtts connection and refuses any packet from the broker
// longer than the console ever needs before anything is set aside for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct MqttEndpoint {
  std::string host;
  int port = 1883;
  bool tls = false;
  std::string ca_file;  // with tls: the CA to trust; empty for the system's store
  std::string user;     // empty: no user name sent
  std::string password;
  std::string client_id;
  int keepalive_s = 30;
};

// Published by the broker for this client when the connection breaks off
// without a proper goodbye: retained, QoS 1.
struct MqttWill {
  std::string topic;
  std::string payload;
};

// Why a connection did not come about or ended.
enum class MqttFailure {
  None,
  Unreachable,     // no listener, host unreachable, connection refused by the system
  NotFound,        // the host name does not resolve
  Closed,          // the broker closed the connection (or it broke off)
  Garbage,         // the other end does not speak MQTT
  Tls,             // TLS failed: certificate not trusted, wrong name, no TLS there
  BadCredentials,  // CONNACK: bad user name or password
  NotAuthorised,   // CONNACK: not authorised
  Rejected,        // CONNACK: another refusal (protocol version, identifier, unavailable)
  NoAnswer,        // connected, but no CONNACK within the time allowed
  NotAcknowledging,  // messages in flight, but no PUBACK within the time allowed
  Ended,           // ended by its owner
};

struct MqttTurn {
  bool connected_now = false;             // the broker accepted the connection in this turn
  MqttFailure failure = MqttFailure::None;  // the connection is over
  std::string detail;                     // libmosquitto's words, for the service log
  std::vector<int> acknowledged;          // message ids whose PUBACK arrived
  std::vector<std::string> watched;       // payloads that came on the watched topic
};

class MqttConnection {
 public:
  // Starts connecting; the first turns finish it. Only a host name lookup
  // may wait here.
  MqttConnection(const MqttEndpoint& endpoint, const MqttWill& will);
  ~MqttConnection();
  MqttConnection(const MqttConnection&) = delete;
  MqttConnection& operator=(const MqttConnection&) = delete;

  // Runs the network for at most timeout_ms (less when something arrives).
  MqttTurn Turn(int timeout_ms);
  bool Connected() const;
  // Hands one QoS 1 message to the connection; its id, or -1 when it cannot
  // be sent now.
  int Publish(const std::string& topic, const std::string& payload, bool retain);
  // Subscribes (QoS 0) to one topic whose messages the gate reads and the
  // turns hand over (`watched`); libmosquitto never takes a PUBLISH. Once
  // connected.
  void Watch(const std::string& topic);
  // A proper goodbye (the broker then does not publish the will).
  void Disconnect();
  // Whether libmosquitto still holds messages that are not acknowledged.
  bool Waiting() const;

  struct State;  // libmosquitto's handle and what its callbacks noted

 private:
  std::unique_ptr<State> state_;
};

// For a thread that talks to the network: a broken connection is an error
// code there, never a signal that ends the console, and the console's break
// signals go to its own thread.
void PrepareNetworkThread();

}  // namespace platform
