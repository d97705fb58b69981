#include "record/production_record.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/outside_text.h"

namespace record {

namespace {

using namespace machine_events;

constexpr int64_t kMsPerMonth = 2'629'746'000;  // a twelfth of a mean Gregorian year
// Old packs go a slice per commit, so that one commit never holds the
// writer for long.
constexpr int64_t kPacksDroppedPerCommit = 20000;
constexpr int64_t kRetentionCheckMs = 3'600'000;
constexpr const char* kLinkAlarmText = "Communicatie fout met WEEGUNIT";
// The name of a run of packs made to a set weight that is not the started
// program's: the unit was switched to another program at the machine.
constexpr const char* kForeignRunName = "weegunit: ander programma";

std::size_t LaneIndex(char lane) { return lane == 'B' ? 1 : 0; }

}  // namespace

int PackRetentionMonthsFromEnvironment() {
  const char* text = std::getenv("ZELO_PACK_RETENTION_MONTHS");
  if (text == nullptr) return 13;
  char* end = nullptr;
  const long months = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || months < 1 || months > 1200) return 13;
  return static_cast<int>(months);
}

ProductionRecord::ProductionRecord(RecordSettings settings)
    : settings_(std::move(settings)),
      queue_(settings_.queue_bound, BoundedEventQueue::OthersWhenFull::Kept) {}

ProductionRecord::~ProductionRecord() { Stop(); }

void ProductionRecord::Start() {
  if (writer_.joinable()) return;
  writer_ = std::thread([this] { WriterLoop(); });
}

void ProductionRecord::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void ProductionRecord::OnEvent(const Event& event) { queue_.Put(event); }

bool ProductionRecord::WaitUntilWritten(int64_t timeout_ms) {
  // Read before the round: a round begun after this takes these events.
  const uint64_t target = queue_.Kept();
  std::unique_lock lock(mutex_);
  const uint64_t round = rounds_begun_;
  flush_wanted_ = true;
  wake_.notify_all();
  written_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return written_up_to_ >= target || rounds_ended_ > round || !writer_.joinable(); });
  return written_up_to_ >= target;
}

RecordSnapshot ProductionRecord::Snapshot() const {
  RecordSnapshot copy;
  {
    const std::lock_guard lock(mutex_);
    copy = snapshot_;
  }
  copy.waiting = queue_.InMemory();
  copy.packs_not_kept = queue_.PacksFolded();
  return copy;
}

void ProductionRecord::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, std::chrono::milliseconds(settings_.commit_interval_ms),
                   [&] { return stopping_ || flush_wanted_; });
    const bool last_round = stopping_;
    flush_wanted_ = false;
    ++rounds_begun_;
    lock.unlock();

    // The queue changes places with an empty list that kept its room, so the
    // announcer never waits for the events to be moved, and its puts rarely
    // need memory.
    BoundedEventQueue::Taken taken = queue_.Take(pending_.size(), std::move(spare_));
    pending_through_ = taken.kept_through;
    for (Event& event : taken.events) pending_.push_back(std::move(event));
    taken.events.clear();
    spare_ = std::move(taken.events);

    const bool attempted = WriteDown();
    queue_.SetHeld(pending_.size());

    lock.lock();
    if (attempted) rounds_ended_ = rounds_begun_;
    if (pending_.empty()) written_up_to_ = pending_through_;
    written_.notify_all();
    if (last_round) break;
  }
}

bool ProductionRecord::WriteDown() {
  const int64_t now_ms = platform::CalendarMs();
  if (!store_) {
    if (now_ms < next_open_attempt_ms_) return false;
    if (!OpenStore()) return true;
  }
  if (pending_.empty() && now_ms < next_retention_ms_) return true;
  const auto failed = [this] {
    const std::string reason = store_->LastError();
    store_->Rollback();
    Fault(reason);
    return true;
  };
  audit_appended_ = false;
  if (!store_->Begin()) return failed();
  for (const Event& event : pending_)
    if (!ApplyEvent(event)) return failed();
  if (!SaveChangedLanes() || !DropOldPacks(now_ms) || !store_->Commit()) return failed();
  if (audit_appended_) WriteAuditAnchor();
  pending_.clear();
  if (!fault_.empty()) {
    fault_.clear();
    fault_told_ = false;
  }
  PublishSnapshot();
  return true;
}

bool ProductionRecord::OpenStore() {
  std::string error;
  std::string notice;
  store_ = ProductionStore::Open(settings_.path, ProductionStore::Access::Write, error, &notice);
  if (!store_) {
    Fault(error);
    return false;
  }
  audit_ = std::make_unique<AuditTrail>(store_->Database());
  // A record without audit entries is anchored from its start, so that a
  // missing anchor beside entries always means the anchor was removed.
  if (!platform::FileExists(settings_.path + kAuditAnchorSuffix)) {
    if (const auto head = audit_->Head(); head && head->entries == 0) WriteAuditAnchor();
  }
  if (!notice.empty()) {
    // A file of another shape was put aside: told once, and written into
    // the new record's own history.
    if (settings_.tell_operator) settings_.tell_operator(notice);
    if (!store_->LogMachineEvent(platform::CalendarMs(), notice)) {
      Fault(store_->LastError());
      return false;
    }
  }
  // The run and its statistics as last committed: after a fault nothing of
  // what was rolled back stays in memory.
  run_.reset();
  auto unfinished = store_->UnfinishedRun();
  if (!store_->ReadError().empty()) {
    Fault(store_->ReadError());
    return false;
  }
  if (auto row = std::move(unfinished)) {
    OpenRun run{*row, LimitsFor(row->nominal_g), {}, {}};
    for (const char lane : {'A', 'B'}) {
      auto statistics = store_->LaneStatistics(row->id, lane);
      if (!statistics) {
        Fault(store_->LastError());
        return false;
      }
      run.lanes[LaneIndex(lane)] = std::move(*statistics);
    }
    run_ = std::move(run);
  }
  // Alarms open when the console last stopped ended with it.
  if (!store_->CloseOpenAlarms(platform::CalendarMs())) {
    Fault(store_->LastError());
    return false;
  }
  next_retention_ms_ = 0;
  runs_changed_ = true;
  return true;
}

// The trail's head, copied beside the database after the commit that made
// it, so that entries removed from the end can be seen. A copy that cannot
// be written is told once; the record itself is whole.
void ProductionRecord::WriteAuditAnchor() {
  const auto head = audit_->Head();
  if (!head) return;
  const std::string text = AuditAnchorText(*head);
  const std::string error = platform::WriteFileAtomically(
      settings_.path + kAuditAnchorSuffix, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (error.empty()) {
    anchor_fault_told_ = false;
    return;
  }
  if (!anchor_fault_told_ && settings_.tell_operator) settings_.tell_operator("audit anchor: " + error);
  anchor_fault_told_ = true;
}

void ProductionRecord::Fault(const std::string& reason) {
  audit_.reset();
  store_.reset();
  run_.reset();
  fault_ = reason;
  next_open_attempt_ms_ = platform::CalendarMs() + settings_.retry_interval_ms;
  {
    const std::lock_guard lock(mutex_);
    snapshot_.database_ok = false;
    snapshot_.fault = reason;
  }
  if (!fault_told_ && settings_.tell_operator) {
    fault_told_ = true;
    settings_.tell_operator(reason);
  }
}

std::vector<RunSummary> ProductionRecord::RecentRuns() {
  std::vector<RunSummary> runs;
  for (RunRow& row : store_->Runs(RunFilter{}, static_cast<int64_t>(kRecentRuns))) {
    RunSummary summary{std::move(row), {}};
    if (run_ && run_->row.id == summary.run.id) {
      summary.run = run_->row;
    } else {
      summary.statistics = store_->StatisticsOfRun(summary.run.id);
    }
    runs.push_back(std::move(summary));
  }
  return runs;
}

// Called after a commit, in the writer thread: the list of runs is read
// again only when a run began or ended.
void ProductionRecord::PublishSnapshot() {
  // Made outside the lock (only this thread writes the snapshot, so reading
  // it here needs none) and put in place with a move under it.
  RecordSnapshot next;
  if (runs_changed_) {
    next.recent_runs = RecentRuns();
    runs_changed_ = false;
  } else {
    next.recent_runs = snapshot_.recent_runs;
  }
  // The running run's figures change with every commit.
  if (run_ && !next.recent_runs.empty() && next.recent_runs.front().run.id == run_->row.id) {
    RunSummary& current = next.recent_runs.front();
    current.run = run_->row;
    current.statistics = run_->lanes[0];
    current.statistics.Merge(run_->lanes[1]);
  }
  next.database_ok = true;
  if (run_) {
    next.run = run_->row;
    next.lanes = run_->lanes;
  }
  const std::lock_guard lock(mutex_);
  snapshot_ = std::move(next);
}

bool ProductionRecord::StartRun(int program, int64_t set_weight_g, bool accumulation, const std::string& name,
                                int64_t time_ms) {
  if (run_) {
    if (!SaveChangedLanes() || !store_->EndRun(run_->row.id, time_ms)) return false;
    run_.reset();
  }
  RunRow row;
  row.program = program;
  // Program names are the console's code page 437 bytes; the record keeps
  // every text in UTF-8, as reports and readers outside take it.
  row.name = platform::Utf8FromCodePage437(name);
  row.started_ms = time_ms;
  row.set_weight_g = set_weight_g;
  row.accumulation = accumulation;
  // The declared quantity defaults to the set weight.
  row.nominal_g = set_weight_g;
  if (program >= 0) {
    if (auto nominal = store_->NominalOf(program)) row.nominal_g = *nominal;
  }
  const auto id = store_->StartRun(row);
  if (!id) return false;
  row.id = *id;
  run_ = OpenRun{row, LimitsFor(row.nominal_g), {}, {}};
  runs_changed_ = true;
  return true;
}

bool ProductionRecord::EnsureRun(int program, int64_t set_weight_g, bool accumulation, const std::string& name,
                                 int64_t time_ms) {
  if (run_ && run_->row.program == program) return true;
  // Packs of a program whose start the record did not see (started before
  // the console came up with a database): a run of its own from here.
  return StartRun(program, set_weight_g, accumulation, name, time_ms);
}

bool ProductionRecord::EnsureRunOfPack(const PackDelivered& pack, int64_t set_weight_g) {
  const bool programs_own = !started_ || started_->program != pack.program || set_weight_g == 0 ||
                            (set_weight_g == started_->set_weight_g && pack.accumulation == started_->accumulation);
  if (programs_own) {
    if (run_ && !run_->foreign && run_->row.program == pack.program) return true;
    if (started_ && started_->program == pack.program)
      return StartRun(pack.program, started_->set_weight_g, started_->accumulation, started_->name, pack.time_ms);
    return StartRun(pack.program, set_weight_g, pack.accumulation, "", pack.time_ms);
  }
  if (run_ && run_->foreign && run_->row.set_weight_g == set_weight_g) return true;
  if (!StartRun(-1, set_weight_g, pack.accumulation, kForeignRunName, pack.time_ms)) return false;
  run_->foreign = true;
  return true;
}

bool ProductionRecord::SaveChangedLanes() {
  if (!run_) return true;
  for (const char lane : {'A', 'B'}) {
    const std::size_t index = LaneIndex(lane);
    if (!run_->changed[index]) continue;
    if (!store_->SaveLaneStatistics(run_->row.id, lane, run_->lanes[index])) return false;
    run_->changed[index] = false;
  }
  return true;
}

bool ProductionRecord::DropOldPacks(int64_t now_ms) {
  if (now_ms < next_retention_ms_) return true;
  const int64_t cutoff = now_ms - static_cast<int64_t>(settings_.retention_months) * kMsPerMonth;
  const int64_t dropped = store_->DeletePacksBefore(cutoff, kPacksDroppedPerCommit);
  if (dropped < 0) return false;
  // More to go: the next commit takes the next slice.
  next_retention_ms_ = dropped == kPacksDroppedPerCommit ? 0 : now_ms + kRetentionCheckMs;
  return true;
}

bool ProductionRecord::ApplyEvent(const Event& event) {
  if (auto entry = AuditEntryFor(event)) {
    if (!audit_->Append(*entry)) return false;
    audit_appended_ = true;
  }
  return std::visit(
      [this](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PackDelivered>) {
          const int64_t weight_g = WeightInGrams(e.weight, e.accumulation);
          const int64_t set_weight_g = WeightInGrams(e.set_weight, e.accumulation);
          if (!EnsureRunOfPack(e, set_weight_g)) return false;
          if (!store_->InsertPack(e.time_ms, e.lane, e.program, run_->row.id, weight_g, set_weight_g)) return false;
          const std::size_t lane = LaneIndex(e.lane);
          run_->lanes[lane].AddWeighed(weight_g, run_->limits, e.time_ms);
          run_->changed[lane] = true;
          return true;
        } else if constexpr (std::is_same_v<E, PacksWithoutWeight>) {
          // Packs of whatever the unit runs: the open run, also a foreign one.
          if (!run_ || (run_->row.program != e.program && !run_->foreign)) {
            if (!EnsureRun(e.program, 0, false, "", e.time_ms)) return false;
          }
          const std::size_t lane = LaneIndex(e.lane);
          run_->lanes[lane].AddWithoutWeight(e.packs, e.time_ms);
          run_->changed[lane] = true;
          return true;
        } else if constexpr (std::is_same_v<E, ProgramStarted>) {
          started_ = StartedProgram{e.program, WeightInGrams(e.set_weight, e.accumulation), e.accumulation, e.name};
          // The console coming up with the program that ran goes on with its
          // run; anything else is a new run.
          if (e.restored && run_ && run_->row.program == e.program) return true;
          if (!StartRun(e.program, WeightInGrams(e.set_weight, e.accumulation), e.accumulation, e.name, e.time_ms))
            return false;
          return e.user.empty() || store_->SetRunStartedBy(run_->row.id, platform::Utf8FromCodePage437(e.user));
        } else if constexpr (std::is_same_v<E, CountWentBack>) {
          return store_->LogMachineEvent(e.time_ms, std::string("count ") + e.lane + " " +
                                                        std::to_string(e.old_count) + " -> " +
                                                        std::to_string(e.new_count) +
                                                        (e.reset_sent ? " (reset sent)" : " (reset at the unit)"));
        } else if constexpr (std::is_same_v<E, HandModeChanged>) {
          return store_->LogMachineEvent(e.time_ms, e.hand ? "hand" : "automatic");
        } else if constexpr (std::is_same_v<E, AlarmChanged>) {
          const std::string text = platform::Utf8FromCodePage437(e.text);
          return e.raised ? store_->RaiseAlarm(e.time_ms, text) : store_->ClearAlarm(e.time_ms, text);
        } else if constexpr (std::is_same_v<E, LinkChanged>) {
          return store_->LogMachineEvent(e.time_ms, e.up ? "link restored" : "link lost") &&
                 (e.up ? store_->ClearAlarm(e.time_ms, kLinkAlarmText) : store_->RaiseAlarm(e.time_ms, kLinkAlarmText));
        } else if constexpr (std::is_same_v<E, NominalSet>) {
          if (!store_->SetNominal(e.program, e.nominal_g)) return false;
          // A run that has weighed nothing yet takes the new nominal at once.
          if (run_ && run_->row.program == e.program && run_->lanes[0].weighed == 0 && run_->lanes[1].weighed == 0) {
            if (!store_->SetRunNominal(run_->row.id, e.nominal_g)) return false;
            run_->row.nominal_g = e.nominal_g;
            run_->limits = LimitsFor(e.nominal_g);
          }
          return true;
        } else {
          static_assert(std::is_same_v<E, ServiceAction>);
          return true;  // the audit trail has it

        }
      },
      event);
}

}  // namespace record
