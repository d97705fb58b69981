// A plant's reader of the console's messages, in the test: a libmosquitto
// client on its own thread that subscribes to zelo/# with QoS 1 and keeps
// every message it gets, in order. Its session is persistent (fixed client
// id, no clean start) and it reconnects by itself, so with the test broker's
// persistence it also gets what was published while it or the broker was
// away.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace test_support {

struct ReceivedMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

struct ListenerSettings {
  int port = 0;
  std::string client_id = "plant-reader";
  bool persistent = true;
  std::string ca_file;  // TLS with this CA
  std::string user;
  std::string password;
};

class MqttListener {
 public:
  explicit MqttListener(const ListenerSettings& settings);
  ~MqttListener();
  MqttListener(const MqttListener&) = delete;
  MqttListener& operator=(const MqttListener&) = delete;

  std::vector<ReceivedMessage> Messages() const;
  std::vector<ReceivedMessage> MessagesOn(const std::string& topic) const;
  // Waits until the messages received satisfy the condition.
  bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& condition, int timeout_ms) const;
  bool Subscribed() const;

 private:
  static void OnConnect(mosquitto* handle, void* context, int code);
  static void OnSubscribe(mosquitto* handle, void* context, int mid, int count, const int* granted);
  static void OnMessage(mosquitto* handle, void* context, const mosquitto_message* message);

  mosquitto* handle_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<ReceivedMessage> messages_;
  bool subscribed_ = false;
};

// The retained message of a topic as a reader that comes now gets it: empty
// when there is none within timeout_ms.
std::string RetainedMessage(int port, const std::string& topic, int timeout_ms = 3000);

}  // namespace test_support
