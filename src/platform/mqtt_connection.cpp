#include "platform/mqtt_connection.h"

#include <mosquitto.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/clock.h"

namespace platform {

namespace {

// A broker that took the TCP connection but has not answered CONNECT by
// then is taken for one that will not.
constexpr int64_t kConnackWaitMs = 10000;

void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// CONNACK return codes of MQTT 3.1.1.
MqttFailure FailureOfConnack(int code) {
  switch (code) {
    case 4:
      return MqttFailure::BadCredentials;
    case 5:
      return MqttFailure::NotAuthorised;
    default:
      return MqttFailure::Rejected;
  }
}

// What a libmosquitto error code says about the connection; `errno_value`
// is errno as the call left it.
MqttFailure FailureOfError(int code, int errno_value, bool was_connected) {
  switch (code) {
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_LOOKUP:
      return MqttFailure::NotFound;
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
    case MOSQ_ERR_OCSP:
      return MqttFailure::Tls;
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_OVERSIZE_PACKET:
    case MOSQ_ERR_DUPLICATE_PROPERTY:
    case MOSQ_ERR_NOT_SUPPORTED:
      return MqttFailure::Garbage;
    case MOSQ_ERR_CONN_REFUSED:
      return MqttFailure::Rejected;
    case MOSQ_ERR_ERRNO:
      if (!was_connected && (errno_value == ECONNREFUSED || errno_value == EHOSTUNREACH ||
                             errno_value == ENETUNREACH || errno_value == ETIMEDOUT))
        return MqttFailure::Unreachable;
      return MqttFailure::Closed;
    default:
      return MqttFailure::Closed;
  }
}

std::string Detail(int code, int errno_value) {
  std::string detail = mosquitto_strerror(code);
  if (code == MOSQ_ERR_ERRNO) detail += std::string(": ") + std::strerror(errno_value);
  return detail;
}

}  // namespace

struct MqttConnection::State {
  mosquitto* handle = nullptr;
  bool connected = false;
  int64_t started_ms = 0;
  MqttTurn turn;          // filled by the callbacks during one Turn
  std::set<int> unacknowledged;
};

namespace {

void OnConnect(mosquitto*, void* context, int code) {
  auto& state = *static_cast<MqttConnection::State*>(context);
  if (code == 0) {
    state.connected = true;
    state.turn.connected_now = true;
  } else if (state.turn.failure == MqttFailure::None) {
    state.turn.failure = FailureOfConnack(code);
    state.turn.detail = mosquitto_connack_string(code);
  }
}

void OnPublish(mosquitto*, void* context, int message_id) {
  auto& state = *static_cast<MqttConnection::State*>(context);
  if (state.unacknowledged.erase(message_id) != 0) state.turn.acknowledged.push_back(message_id);
}

}  // namespace

MqttConnection::MqttConnection(const MqttEndpoint& endpoint, const MqttWill& will)
    : state_(std::make_unique<State>()) {
  InitialiseLibrary();
  state_->started_ms = MonotonicMs();
  state_->handle = mosquitto_new(endpoint.client_id.c_str(), true, state_.get());
  mosquitto* handle = state_->handle;
  auto fail = [this](MqttFailure failure, const std::string& detail) {
    if (state_->turn.failure == MqttFailure::None) {
      state_->turn.failure = failure;
      state_->turn.detail = detail;
    }
  };
  if (handle == nullptr) {
    fail(MqttFailure::Closed, "no memory for the MQTT client");
    return;
  }
  mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(handle, OnConnect);
  mosquitto_publish_callback_set(handle, OnPublish);
  if (!endpoint.user.empty())
    mosquitto_username_pw_set(handle, endpoint.user.c_str(), endpoint.password.c_str());
  mosquitto_will_set(handle, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(), 1, true);
  if (endpoint.tls) {
    // Peer verification and the host name check are libmosquitto's
    // defaults and stay on: a broker that cannot prove itself gets nothing.
    int result = MOSQ_ERR_SUCCESS;
    if (endpoint.ca_file.empty())
      result = mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    else
      result = mosquitto_tls_set(handle, endpoint.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (result != MOSQ_ERR_SUCCESS) {
      fail(MqttFailure::Tls, "TLS set-up: " + Detail(result, errno));
      return;
    }
  }
  const int result = mosquitto_connect_async(handle, endpoint.host.c_str(), endpoint.port, endpoint.keepalive_s);
  if (result != MOSQ_ERR_SUCCESS) fail(FailureOfError(result, errno, false), Detail(result, errno));
}

MqttConnection::~MqttConnection() {
  if (state_->handle != nullptr) mosquitto_destroy(state_->handle);
}

MqttTurn MqttConnection::Turn(int timeout_ms) {
  State& state = *state_;
  if (state.turn.failure == MqttFailure::None && state.handle != nullptr) {
    const bool was_connected = state.connected;
    errno = 0;
    const int result = mosquitto_loop(state.handle, timeout_ms, 1);
    const int errno_value = errno;
    if (result != MOSQ_ERR_SUCCESS && state.turn.failure == MqttFailure::None) {
      state.turn.failure = FailureOfError(result, errno_value, was_connected);
      state.turn.detail = Detail(result, errno_value);
    }
    if (!state.connected && state.turn.failure == MqttFailure::None &&
        MonotonicMs() - state.started_ms > kConnackWaitMs) {
      state.turn.failure = MqttFailure::NoAnswer;
      state.turn.detail = "no answer to CONNECT";
    }
  }
  if (state.turn.failure != MqttFailure::None) state.connected = false;
  MqttTurn turn = std::move(state.turn);
  state.turn = MqttTurn{};
  // A failure stays the connection's answer to every later turn.
  state.turn.failure = turn.failure;
  state.turn.detail = turn.detail;
  return turn;
}

bool MqttConnection::Connected() const { return state_->connected; }

int MqttConnection::Publish(const std::string& topic, const std::string& payload, bool retain) {
  if (!state_->connected) return -1;
  int message_id = -1;
  const int result = mosquitto_publish(state_->handle, &message_id, topic.c_str(), static_cast<int>(payload.size()),
                                       payload.data(), 1, retain);
  if (result != MOSQ_ERR_SUCCESS) return -1;
  state_->unacknowledged.insert(message_id);
  return message_id;
}

void MqttConnection::Disconnect() {
  if (state_->handle != nullptr && state_->connected) mosquitto_disconnect(state_->handle);
  state_->connected = false;
  if (state_->turn.failure == MqttFailure::None) state_->turn.failure = MqttFailure::Ended;
}

bool MqttConnection::Waiting() const { return !state_->unacknowledged.empty(); }

void PrepareNetworkThread() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace platform
