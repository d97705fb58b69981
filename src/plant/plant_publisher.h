// The publisher: the console's link to the plant's MQTT broker, on a thread
// of its own.
//
// The poll announces machine events; the publisher takes the ones the plant
// is told one by one (packs, alarms, audit entries) through a bounded event
// queue (packs beyond its bound are folded and still counted, other events
// beyond it are lost and told once) and stores them in the outbox, each with the machine's next
// sequence number. While the broker is connected it sends what the outbox
// holds, in order, with QoS 1, and removes a row only when the broker has
// acknowledged its message; a broken connection leaves the rest for the next
// one, which sends it again from the oldest row. The state and the counts are
// offered by the console's thread as whole JSON texts; the newest of each
// goes out retained, at most once a second, and again on every new
// connection.
//
// Nothing here waits for the console, and the console never waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/bounded_event_queue.h"
#include "link/machine_events.h"
#include "platform/mqtt_connection.h"

namespace plant {

struct PublisherSettings {
  platform::MqttEndpoint endpoint;
  int machine = 0;
  // This console's installation (unique to its drive C:): in the status
  // messages, so that another console publishing under the same machine
  // number is recognised by its retained status.
  std::string installation;
  std::string database_path;
  // Called on the publisher's thread with the operator's notice (Dutch) and
  // its number in the message files (0: shown in Dutch only); the reason
  // for the service log goes with it. Told at most once an outage.
  std::function<void(const std::string& notice, int message, const std::string& reason)> tell_operator;
  // Written to the service log (connected, reconnected).
  std::function<void(const std::string& line)> log;
  // Events in memory at most: waiting for the thread, and taken but not yet
  // in the outbox.
  std::size_t handover_capacity = 100000;
};

class PlantPublisher final : public machine_events::Subscriber {
 public:
  explicit PlantPublisher(PublisherSettings settings);
  ~PlantPublisher() override;
  PlantPublisher(const PlantPublisher&) = delete;
  PlantPublisher& operator=(const PlantPublisher&) = delete;

  void Start();
  // Stores what was handed over, tells the broker the console goes offline
  // and ends the thread. What the broker has not acknowledged stays in the
  // outbox for the next run.
  void Stop();

  // The poll's side: takes the event and returns.
  void OnEvent(const machine_events::Event& event) override;
  // The console thread's newest state and counts (JSON texts).
  void OfferState(std::string json);
  void OfferCounts(std::string json);

  // Figures for the benchmark and the service log.
  uint64_t RowsStored() const { return rows_stored_.load(); }
  uint64_t RowsAcknowledged() const { return rows_acknowledged_.load(); }

 private:
  struct Worker;
  void Run();

  PublisherSettings settings_;
  machine_events::BoundedEventQueue handover_;
  std::mutex offered_mutex_;
  std::string offered_state_;
  std::string offered_counts_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
  std::atomic<uint64_t> rows_stored_{0};
  std::atomic<uint64_t> rows_acknowledged_{0};
};

}  // namespace plant
