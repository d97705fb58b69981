#include "plant/plant_publisher.h"

#include <algorithm>
#include <map>
#include <vector>

#include "plant/connection_policy.h"
#include "plant/mqtt_outbox.h"
#include "plant/plant_messages.h"
#include "platform/clock.h"

namespace plant {

namespace {

// One network turn waits at most this long, so handed-over events reach the
// outbox within it.
constexpr int kTurnMs = 50;
// Messages handed to the connection and not yet acknowledged, at most.
constexpr std::size_t kMessagesInFlight = 20;
// Packs in one pack message, at most; a full batch goes at once, a smaller
// one at most once a second.
constexpr std::size_t kPacksPerMessage = 500;
constexpr int64_t kPackMessageIntervalMs = 1000;
// The retained state and counts go out at most this often.
constexpr int64_t kRetainedIntervalMs = 1000;
// An outbox that cannot be opened is tried again after this long.
constexpr int64_t kReopenMs = 5000;
// On the way out, the goodbye gets this long to be acknowledged.
constexpr int64_t kGoodbyeMs = 1000;
// The operator's words for the outbox's troubles, by number in the message
// files (the Dutch ones go to the error output).
constexpr int kOutboxUnwritableMessage = 481;
constexpr int kEventsLostMessage = 482;

bool IsPack(const OutboxRow& row) { return row.kind == kPackKind; }

// One retained topic (state or counts): what went out on this connection
// and when.
struct Retained {
  std::string kind;
  std::string published;
  int64_t published_ms = -kRetainedIntervalMs;
};

}  // namespace

// Everything the publisher's thread keeps for itself.
struct PlantPublisher::Worker {
  PlantPublisher& owner;
  std::unique_ptr<MqttOutbox> outbox;
  int64_t outbox_retry_ms = 0;
  std::vector<NewOutboxRow> unstored;        // taken over, not yet in the outbox
  std::vector<machine_events::Event> spare;  // the hand-over's list as last taken, emptied
  std::unique_ptr<platform::MqttConnection> connection;
  int64_t next_attempt_ms = 0;
  int failures_in_a_row = 0;
  FailureReports reports;
  std::map<int, std::vector<int64_t>> in_flight;  // message id -> outbox rows
  int64_t sent_up_to_id = 0;
  int64_t pack_sent_ms = -kPackMessageIntervalMs;
  Retained state{"state", "", -kRetainedIntervalMs};
  Retained counts{"counts", "", -kRetainedIntervalMs};
  bool outbox_failure_told = false;
  bool loss_told = false;
  bool not_acknowledging = false;  // the last connection ended for want of a PUBACK
  int64_t connected_ms = -1;       // when the broker took the present connection; -1: not taken
  bool steady = false;             // the present connection has lasted a minute
  TakeoverWatch takeovers;
  bool other_console_told = false;

  explicit Worker(PlantPublisher& publisher) : owner(publisher) {}

  const PublisherSettings& settings() const { return owner.settings_; }

  void Tell(const std::string& notice, const std::string& reason, int message = 0) {
    if (settings().tell_operator) settings().tell_operator(notice, message, reason);
  }
  void Log(const std::string& line) {
    if (settings().log) settings().log(line);
  }

  void OpenOutboxWhenDue(int64_t now_ms) {
    if (outbox || now_ms < outbox_retry_ms) return;
    std::string error;
    outbox = MqttOutbox::Open(settings().database_path, error);
    if (!outbox) {
      outbox_retry_ms = now_ms + kReopenMs;
      TellOutboxFailure(error);
    }
  }

  void TellOutboxFailure(const std::string& error) {
    if (outbox_failure_told) return;
    outbox_failure_told = true;
    Tell("MQTT-wachtrij in de productiedatabase niet te schrijven", "outbox: " + error, kOutboxUnwritableMessage);
  }

  // Takes the handed-over events and stores them; kept in memory while the
  // outbox cannot take them, where they count against the hand-over's bound.
  void StoreHandedOver() {
    machine_events::BoundedEventQueue::Taken taken = owner.handover_.Take(unstored.size(), std::move(spare));
    if (taken.lost != 0 && !loss_told) {
      loss_told = true;
      Tell("MQTT: meldingen verloren, de wachtrij liep vol",
           "hand-over full: " + std::to_string(taken.lost) + " events lost", kEventsLostMessage);
    }
    for (const machine_events::Event& event : taken.events)
      if (auto item = OutboxItemOf(event)) unstored.push_back({std::move(item->kind), std::move(item->body)});
    taken.events.clear();
    spare = std::move(taken.events);
    owner.handover_.SetHeld(unstored.size());
    if (unstored.empty() || !outbox) return;
    std::string error;
    if (!outbox->Append(settings().machine, unstored, error)) {
      TellOutboxFailure(error);
      return;
    }
    owner.rows_stored_ += unstored.size();
    unstored.clear();
    owner.handover_.SetHeld(0);
  }

  void Attempt(int64_t now_ms) {
    if (connection || now_ms < next_attempt_ms) return;
    const platform::MqttWill will{TopicOf(settings().machine, "status"),
                                  StatusMessage(false, settings().installation)};
    connection = std::make_unique<platform::MqttConnection>(settings().endpoint, will);
  }

  void Connected(int64_t now_ms) {
    failures_in_a_row = 0;
    connected_ms = now_ms;
    steady = false;
    Log("connected to " + settings().endpoint.host + ":" + std::to_string(settings().endpoint.port));
    // A new connection starts from the oldest row not acknowledged, and the
    // retained topics are sent afresh.
    in_flight.clear();
    sent_up_to_id = 0;
    state.published.clear();
    counts.published.clear();
    state.published_ms = counts.published_ms = -kRetainedIntervalMs;
    // The retained status comes first (another console of this machine
    // number?), then this console's own.
    connection->Watch(TopicOf(settings().machine, "status"));
    connection->Publish(TopicOf(settings().machine, "status"), StatusMessage(true, settings().installation), true);
  }

  // A connection that stays up ends the outage: the next failure is news.
  void NoteSteady(int64_t now_ms) {
    if (steady || connected_ms < 0 || now_ms - connected_ms < kSteadyConnectionMs) return;
    steady = true;
    reports.Steady();
  }

  // The retained status of this machine number, and any later one: another
  // installation online under it publishes into the same topics and the
  // same sequence series. Told once.
  void StatusSeen(const std::vector<std::string>& payloads) {
    for (const std::string& payload : payloads) {
      const auto status = ParseStatusMessage(payload);
      if (!status || !status->online || status->installation.empty() ||
          status->installation == settings().installation || other_console_told)
        continue;
      other_console_told = true;
      Tell("MQTT: machinenummer " + std::to_string(settings().machine) + " ook in gebruik door een andere console",
           "zelo/" + std::to_string(settings().machine) + "/status names installation " + status->installation +
               " online; this console is " + settings().installation +
               ": give each machine its own number (Mach Nr, first configuration page)");
    }
  }

  void Failed(const platform::MqttTurn& turn, int64_t now_ms) {
    ++failures_in_a_row;
    next_attempt_ms = now_ms + RetryDelayMs(turn.failure, failures_in_a_row);
    connection.reset();
    in_flight.clear();
    Log("connection failed: " + turn.detail);
    if (turn.failure == platform::MqttFailure::NotAcknowledging) not_acknowledging = true;
    const bool was_taken = connected_ms >= 0;
    const int64_t lasted_ms = now_ms - connected_ms;
    connected_ms = -1;
    if (was_taken && takeovers.Ended(turn.failure, lasted_ms)) {
      Tell("MQTT: client-id " + settings().endpoint.client_id + " ook elders in gebruik",
           "the broker closed " + std::to_string(kTakeoversBeforeTold) +
               " connections one after another within seconds of taking them, as it does when another client "
               "connects with the client id " + settings().endpoint.client_id);
      return;
    }
    if (auto notice = reports.Report(turn.failure)) Tell(*notice, turn.detail, FailureMessage(turn.failure));
  }

  void Acknowledged(const std::vector<int>& message_ids) {
    if (message_ids.empty()) return;
    reports.Acknowledged();
    if (not_acknowledging) {
      not_acknowledging = false;
      Log("the broker acknowledges again");
    }
    std::vector<int64_t> rows;
    for (int id : message_ids) {
      auto found = in_flight.find(id);
      if (found == in_flight.end()) continue;  // a retained topic or the status
      rows.insert(rows.end(), found->second.begin(), found->second.end());
      in_flight.erase(found);
    }
    if (rows.empty() || !outbox) return;
    std::string error;
    if (outbox->Remove(rows, error))
      owner.rows_acknowledged_ += rows.size();
    else
      TellOutboxFailure(error);  // sent again after the next connection; consumers drop it by its number
  }

  // Sends outbox rows in their order while the window has room.
  void SendOutbox(int64_t now_ms) {
    if (!outbox) return;
    while (in_flight.size() < kMessagesInFlight) {
      std::string error;
      std::vector<OutboxRow> rows = outbox->RowsAfter(sent_up_to_id, kPacksPerMessage, error);
      if (rows.empty()) return;
      std::vector<OutboxRow> message_rows;
      std::string topic;
      std::string payload;
      if (IsPack(rows.front())) {
        const int machine = rows.front().machine;
        for (auto& row : rows) {
          if (!IsPack(row) || row.machine != machine) break;
          message_rows.push_back(std::move(row));
        }
        if (message_rows.size() < kPacksPerMessage && now_ms - pack_sent_ms < kPackMessageIntervalMs) return;
        topic = TopicOf(machine, kPackKind);
        payload = PackMessage(machine, message_rows);
      } else {
        message_rows.push_back(std::move(rows.front()));
        topic = TopicOf(message_rows.front().machine, message_rows.front().kind);
        payload = SingleMessage(message_rows.front());
      }
      const int message_id = connection->Publish(topic, payload, false);
      if (message_id < 0) return;
      if (IsPack(message_rows.front())) pack_sent_ms = now_ms;
      std::vector<int64_t>& ids = in_flight[message_id];
      for (const auto& row : message_rows) ids.push_back(row.id);
      sent_up_to_id = message_rows.back().id;
    }
  }

  void SendRetained(Retained& retained, const std::string& offered, int64_t now_ms) {
    if (offered.empty() || offered == retained.published) return;
    if (now_ms - retained.published_ms < kRetainedIntervalMs) return;
    if (connection->Publish(TopicOf(settings().machine, retained.kind), offered, true) < 0) return;
    retained.published = offered;
    retained.published_ms = now_ms;
  }

  void SendRetainedTopics(int64_t now_ms) {
    std::string offered_state;
    std::string offered_counts;
    {
      const std::lock_guard lock(owner.offered_mutex_);
      offered_state = owner.offered_state_;
      offered_counts = owner.offered_counts_;
    }
    SendRetained(state, offered_state, now_ms);
    SendRetained(counts, offered_counts, now_ms);
  }

  // One turn of the thread: store, connect, run the network, send.
  void Turn() {
    int64_t now_ms = platform::MonotonicMs();
    OpenOutboxWhenDue(now_ms);
    StoreHandedOver();
    Attempt(now_ms);
    if (!connection) {
      const int64_t wait_ms = std::clamp<int64_t>(next_attempt_ms - now_ms, 1, kTurnMs);
      std::unique_lock lock(owner.wake_mutex_);
      owner.wake_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return owner.stopping_; });
      return;
    }
    const platform::MqttTurn turn = connection->Turn(kTurnMs);
    now_ms = platform::MonotonicMs();
    if (turn.connected_now) Connected(now_ms);
    Acknowledged(turn.acknowledged);
    StatusSeen(turn.watched);
    NoteSteady(now_ms);
    if (turn.failure != platform::MqttFailure::None) {
      Failed(turn, now_ms);
      return;
    }
    if (connection->Connected()) {
      SendOutbox(now_ms);
      SendRetainedTopics(now_ms);
    }
  }

  // The way out: everything handed over goes into the outbox; a connected
  // broker is told the console is offline (retained, as the will would
  // have said) before the goodbye.
  void Finish() {
    StoreHandedOver();
    if (!connection || !connection->Connected()) return;
    connection->Publish(TopicOf(settings().machine, "status"), StatusMessage(false, settings().installation), true);
    const int64_t until_ms = platform::MonotonicMs() + kGoodbyeMs;
    while (connection->Waiting() && platform::MonotonicMs() < until_ms) {
      const platform::MqttTurn turn = connection->Turn(kTurnMs);
      Acknowledged(turn.acknowledged);
      if (turn.failure != platform::MqttFailure::None) return;
    }
    connection->Disconnect();
    connection->Turn(0);
  }
};

PlantPublisher::PlantPublisher(PublisherSettings settings)
    : settings_(std::move(settings)),
      handover_(settings_.handover_capacity, machine_events::BoundedEventQueue::OthersWhenFull::Lost) {}

PlantPublisher::~PlantPublisher() { Stop(); }

void PlantPublisher::Start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void PlantPublisher::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(wake_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PlantPublisher::OnEvent(const machine_events::Event& event) {
  using namespace machine_events;
  // Only what the plant is told one by one; the rest shows in the state and
  // the counts.
  if (std::holds_alternative<PackDelivered>(event) || std::holds_alternative<PacksWithoutWeight>(event) ||
      std::holds_alternative<AlarmChanged>(event) || std::holds_alternative<ServiceAction>(event) ||
      std::holds_alternative<NominalSet>(event))
    handover_.Put(event);
}

void PlantPublisher::OfferState(std::string json) {
  const std::lock_guard lock(offered_mutex_);
  offered_state_ = std::move(json);
}

void PlantPublisher::OfferCounts(std::string json) {
  const std::lock_guard lock(offered_mutex_);
  offered_counts_ = std::move(json);
}

void PlantPublisher::Run() {
  platform::PrepareNetworkThread();
  Worker worker(*this);
  for (;;) {
    {
      const std::lock_guard lock(wake_mutex_);
      if (stopping_) break;
    }
    worker.Turn();
  }
  worker.Finish();
}

}  // namespace plant
