#include "platform/mqtt_connection.h"

#include <mosquitto.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/clock.h"
#include "platform/mqtt_gate.h"

namespace platform {

namespace {

// A healthy broker answers CONNECT with CONNACK, and each QoS 1 PUBLISH with
// PUBACK, within milliseconds. One that owes an answer (the CONNACK, or a
// PUBACK while messages are in flight) and has acknowledged nothing for this
// long is taken for one that will not: the connection is dropped and made
// afresh, so that what the outbox holds goes out again. Long enough for a
// busy broker writing to slow storage and for a full window of pack
// messages over a slow plant network (any PUBACK starts the wait again);
// short enough that the operator hears of it within a quarter of a minute.
// The keepalive does not catch such a broker: it may well answer pings.
constexpr int64_t kAnswerWaitMs = 15000;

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

// What the gate's end says about the connection.
MqttFailure FailureOfGate(MqttGate::Outcome outcome) {
  switch (outcome) {
    case MqttGate::Outcome::NotFound:
      return MqttFailure::NotFound;
    case MqttGate::Outcome::Unreachable:
      return MqttFailure::Unreachable;
    case MqttGate::Outcome::Refused:
      return MqttFailure::Garbage;
    case MqttGate::Outcome::Closed:
      return MqttFailure::Closed;
    case MqttGate::Outcome::Tls:
      return MqttFailure::Tls;
    case MqttGate::Outcome::Open:
      break;
  }
  return MqttFailure::None;
}

}  // namespace

struct MqttConnection::State {
  std::unique_ptr<MqttGate> gate;  // between libmosquitto and the broker
  mosquitto* handle = nullptr;
  bool connected = false;
  int64_t started_ms = 0;
  int64_t owed_since_ms = 0;  // the last PUBACK, or the first message in flight after none was
  MqttTurn turn;  // filled by the callbacks during one Turn
  std::set<int> unacknowledged;

  void PumpGate() {
    if (gate) gate->Pump(LocalPortOf(mosquitto_socket(handle)));
  }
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
  state.owed_since_ms = MonotonicMs();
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
  // With TLS the gate does it (and a broker that cannot prove itself gets
  // nothing); libmosquitto speaks plain MQTT to the gate.
  state_->gate = std::make_unique<MqttGate>(endpoint.host, endpoint.port, endpoint.tls, endpoint.ca_file);
  if (state_->gate->outcome() != MqttGate::Outcome::Open) {
    fail(FailureOfGate(state_->gate->outcome()), state_->gate->detail());
    return;
  }
  const int result = mosquitto_connect_async(handle, "127.0.0.1", state_->gate->listening_port(), endpoint.keepalive_s);
  if (result != MOSQ_ERR_SUCCESS) fail(FailureOfError(result, errno, false), Detail(result, errno));
}

MqttConnection::~MqttConnection() {
  if (state_->handle != nullptr) mosquitto_destroy(state_->handle);
  state_->gate.reset();
}

MqttTurn MqttConnection::Turn(int timeout_ms) {
  State& state = *state_;
  // Without a failure the connection has its handle and an open gate.
  if (state.turn.failure == MqttFailure::None && state.handle != nullptr && state.gate) {
    const bool was_connected = state.connected;
    const auto gate_failure = [&state] {
      if (state.gate->outcome() == MqttGate::Outcome::Open || state.turn.failure != MqttFailure::None) return;
      state.turn.failure = FailureOfGate(state.gate->outcome());
      state.turn.detail = state.gate->detail();
    };
    state.gate->Wait(timeout_ms, mosquitto_socket(state.handle), mosquitto_want_write(state.handle));
    state.PumpGate();
    // The broker's side ended at the gate: libmosquitto will only see its
    // own side closed, the gate knows why.
    gate_failure();
    errno = 0;
    const int result = mosquitto_loop(state.handle, 0, 1);
    const int errno_value = errno;
    state.PumpGate();  // what libmosquitto wrote goes out in this turn
    if (result != MOSQ_ERR_SUCCESS && state.turn.failure == MqttFailure::None) {
      state.turn.failure = FailureOfError(result, errno_value, was_connected);
      state.turn.detail = Detail(result, errno_value);
    }
    gate_failure();
    for (std::string& payload : state.gate->TakeWatched()) state.turn.watched.push_back(std::move(payload));
    const int64_t now_ms = MonotonicMs();
    if (!state.connected && state.turn.failure == MqttFailure::None && now_ms - state.started_ms > kAnswerWaitMs) {
      state.turn.failure = MqttFailure::NoAnswer;
      state.turn.detail = "no answer to CONNECT";
    }
    if (state.connected && state.turn.failure == MqttFailure::None && !state.unacknowledged.empty() &&
        now_ms - state.owed_since_ms > kAnswerWaitMs) {
      state.turn.failure = MqttFailure::NotAcknowledging;
      state.turn.detail = "no PUBACK for " + std::to_string(state.unacknowledged.size()) + " messages in " +
                          std::to_string(kAnswerWaitMs / 1000) + " s";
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
  if (state_->unacknowledged.empty()) state_->owed_since_ms = MonotonicMs();
  state_->unacknowledged.insert(message_id);
  return message_id;
}

void MqttConnection::Watch(const std::string& topic) {
  if (!state_->connected || !state_->gate) return;
  state_->gate->Watch(topic);
  mosquitto_subscribe(state_->handle, nullptr, topic.c_str(), 0);
  state_->PumpGate();
}

void MqttConnection::Disconnect() {
  if (state_->handle != nullptr && state_->connected) {
    mosquitto_disconnect(state_->handle);
    state_->PumpGate();  // the goodbye, written by libmosquitto, goes on to the broker
  }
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
