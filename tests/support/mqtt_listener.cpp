/*
 * A libmosquitto client for tests that subscribes to zelo/# at QoS 1 and keeps every message it
 * receives. Its callbacks run on the library's network thread, started by mosquitto_loop_start,
 * and store into members under mutex_. Test code reads copies through Messages, MessagesOn and
 * WaitFor. The constructor returns only after a subscription is acknowledged. RetainedMessage
 * reads one retained payload with a listener that lives only for that call.
 */
#include "support/mqtt_listener.h"

#include <mosquitto.h>

#include <atomic>
#include <stdexcept>

#include "support/processes.h"

namespace test_support {

MqttListener::MqttListener(const ListenerSettings& settings) {
  mosquitto_lib_init();
  // The clean-session flag is the inverse of `persistent`, so a persistent listener keeps its
  // session and queued messages at the broker. `this` is passed as the context through which the
  // static callbacks reach the object.
  handle_ = mosquitto_new(settings.client_id.c_str(), !settings.persistent, this);
  if (handle_ == nullptr) throw std::runtime_error("no MQTT client");
  mosquitto_connect_callback_set(handle_, OnConnect);
  mosquitto_subscribe_callback_set(handle_, OnSubscribe);
  mosquitto_message_callback_set(handle_, OnMessage);
  // Reconnects every second, with no growing delay.
  mosquitto_reconnect_delay_set(handle_, 1, 1, false);
  if (!settings.user.empty()) mosquitto_username_pw_set(handle_, settings.user.c_str(), settings.password.c_str());
  if (!settings.ca_file.empty()) mosquitto_tls_set(handle_, settings.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
  // Keepalive is 10 seconds. The connect itself happens on the network thread started next.
  mosquitto_connect_async(handle_, "127.0.0.1", settings.port, 10);
  mosquitto_loop_start(handle_);
  // Throws if no SUBACK arrives within 10 s.
  if (!WaitUntil(10000, [this] { return Subscribed(); })) throw std::runtime_error("the listener did not subscribe");
}

MqttListener::~MqttListener() {
  // The disconnection ends the network thread's loop, which is waited for:
  // a thread cancelled instead may hold the client's locks, and destroying
  // the client then destroys a locked mutex.
  mosquitto_disconnect(handle_);
  mosquitto_loop_stop(handle_, false);
  mosquitto_destroy(handle_);
}

void MqttListener::OnConnect(mosquitto* handle, void*, int code) {
  // Every time, also on reconnecting: a broker that lost its session must
  // learn the subscription again.
  if (code == 0) mosquitto_subscribe(handle, nullptr, "zelo/#", 1);
}

// Any SUBACK sets the flag, and nothing clears it again after a reconnect.
void MqttListener::OnSubscribe(mosquitto*, void* context, int, int, const int*) {
  auto& listener = *static_cast<MqttListener*>(context);
  const std::lock_guard lock(listener.mutex_);
  listener.subscribed_ = true;
}

void MqttListener::OnMessage(mosquitto*, void* context, const mosquitto_message* message) {
  auto& listener = *static_cast<MqttListener*>(context);
  ReceivedMessage received;
  received.topic = message->topic;
  received.payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
  received.retained = message->retain;
  const std::lock_guard lock(listener.mutex_);
  listener.messages_.push_back(std::move(received));
}

// Returns a copy made under the lock, so callers can go through it without holding mutex_.
std::vector<ReceivedMessage> MqttListener::Messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

// The topic must match exactly, with no MQTT wildcards.
std::vector<ReceivedMessage> MqttListener::MessagesOn(const std::string& topic) const {
  std::vector<ReceivedMessage> on_topic;
  for (ReceivedMessage& message : Messages())
    if (message.topic == topic) on_topic.push_back(std::move(message));
  return on_topic;
}

bool MqttListener::WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& condition,
                           int timeout_ms) const {
  // The condition is called on a fresh copy of the messages each time WaitUntil checks it.
  return WaitUntil(timeout_ms, [&] { return condition(Messages()); });
}

bool MqttListener::Subscribed() const {
  const std::lock_guard lock(mutex_);
  return subscribed_;
}

// A new clean session, so a retained message on the topic arrives right after the subscription.
// The result is the last retained payload seen on the topic. It is empty if none came within
// timeout_ms, or if the retained payload itself is empty.
std::string RetainedMessage(int port, const std::string& topic, int timeout_ms) {
  ListenerSettings settings;
  settings.port = port;
  settings.client_id = "retained-reader";
  settings.persistent = false;
  MqttListener reader(settings);
  std::string payload;
  reader.WaitFor(
      [&](const std::vector<ReceivedMessage>& messages) {
        for (const ReceivedMessage& message : messages)
          if (message.topic == topic && message.retained) payload = message.payload;
        return !payload.empty();
      },
      timeout_ms);
  return payload;
}

}  // namespace test_support
