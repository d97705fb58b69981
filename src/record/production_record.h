// The production record: every pack, every run with its statistics, the
// alarm history and the machine's events, kept in production.db, and the
// audit trail of the service actions beside them.
//
// It subscribes to the machine events. Taking an event costs the announcer a
// lock and a copy into a queue in memory; a writer thread of its own takes
// the queue about once a second and writes it in one transaction. When the
// database cannot be opened or written (missing directory, disk full,
// read-only, damaged), the console goes on: the record tells the operator
// once, keeps the events in memory up to a bound (packs beyond it are only
// counted), and tries again every few seconds.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/bounded_event_queue.h"
#include "link/machine_events.h"
#include "record/audit_trail.h"
#include "record/production_snapshot.h"
#include "record/production_store.h"
#include "record/run_statistics.h"

namespace record {

struct RecordSettings {
  std::string path;                     // production.db
  std::size_t queue_bound = 200000;     // events kept while the database cannot take them
  int64_t commit_interval_ms = 1000;
  int64_t retry_interval_ms = 5000;
  int retention_months = 13;            // packs; run statistics are kept for ever
  // Told once for each spell of faults, from the writer thread.
  std::function<void(const std::string&)> tell_operator;
};

class ProductionRecord : public machine_events::Subscriber {
 public:
  explicit ProductionRecord(RecordSettings settings);
  ~ProductionRecord() override;

  void Start();
  // Writes what it still can and ends the writer thread.
  void Stop();

  void OnEvent(const machine_events::Event& event) override;

  // Waits until every event taken so far is in the database (true), or a
  // write attempt begun after the call has failed (false).
  bool WaitUntilWritten(int64_t timeout_ms);

  RecordSnapshot Snapshot() const;

 private:
  struct OpenRun {
    RunRow row;
    PackLimits limits;
    std::array<RunStatistics, 2> lanes{};
    std::array<bool, 2> changed{};
    // The unit weighs to a set weight that is not the started program's
    // (someone switched programs at the unit): a run of its own, judged
    // against that set weight, with no program number.
    bool foreign = false;
  };

  // The program the console last started, as the unit should run it.
  struct StartedProgram {
    int program = -1;
    int64_t set_weight_g = 0;
    bool accumulation = false;
    std::string name;
  };

  void WriterLoop();
  // False when it made no attempt (the next try at opening is not due).
  bool WriteDown();
  bool OpenStore();
  bool ApplyEvent(const machine_events::Event& event);
  bool EnsureRun(int program, int64_t set_weight_g, bool accumulation, const std::string& name, int64_t time_ms);
  // The run a weighed pack belongs to, by the set weight it was made with.
  bool EnsureRunOfPack(const machine_events::PackDelivered& pack, int64_t set_weight_g);
  bool StartRun(int program, int64_t set_weight_g, bool accumulation, const std::string& name, int64_t time_ms);
  bool SaveChangedLanes();
  bool DropOldPacks(int64_t now_ms);
  void Fault(const std::string& reason);
  void WriteAuditAnchor();
  void PublishSnapshot();
  std::vector<RunSummary> RecentRuns();

  RecordSettings settings_;

  // The events on their way from the announcing thread; past the bound only
  // packs are let go, and counted: they still count as packs of their lane.
  // Everything else is rare and is kept.
  machine_events::BoundedEventQueue queue_;

  // Shared with the threads that wait for the writer or read the snapshot.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  uint64_t written_up_to_ = 0;    // of the events the queue kept, how many are in the database
  uint64_t rounds_begun_ = 0;     // write rounds of the writer thread
  uint64_t rounds_ended_ = 0;     // the last round that tried to write
  bool stopping_ = false;
  bool flush_wanted_ = false;
  RecordSnapshot snapshot_;

  // The writer thread's own.
  std::vector<machine_events::Event> pending_;
  std::vector<machine_events::Event> spare_;  // the queue's list as last taken, emptied
  uint64_t pending_through_ = 0;  // the count of kept events that pending_ reaches
  std::unique_ptr<ProductionStore> store_;
  std::unique_ptr<AuditTrail> audit_;
  std::optional<OpenRun> run_;
  std::optional<StartedProgram> started_;
  int64_t next_open_attempt_ms_ = 0;
  int64_t next_retention_ms_ = 0;
  bool fault_told_ = false;
  bool audit_appended_ = false;     // in the round being written
  bool anchor_fault_told_ = false;
  bool runs_changed_ = true;  // the list of recent runs is to be read again
  std::string fault_;
  std::thread writer_;
};

// Pack retention from ZELO_PACK_RETENTION_MONTHS (1..1200), else 13 months.
int PackRetentionMonthsFromEnvironment();

}  // namespace record
