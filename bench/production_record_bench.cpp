// What the production record costs: the poll's cost of handing a pack over
// (the announcement, with the record's writer thread committing beside it),
// the cost of one commit for batches of packs, and the size of the database
// per million packs.
//
//   build/bench/production_record_bench [PACKS_FOR_SIZE]
//
// Prints figures; target for the hand-over: under 0.1 ms a pack.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/machine_events.h"
#include "platform/clock.h"
#include "record/production_record.h"
#include "record/production_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::string TempDirectory() {
  char pattern[] = "/tmp/zelo-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::exit(1);
  return dir;
}

uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Announces packs as the poll does, 4 a millisecond of wall time (far
// faster than a weigher packs), and times each announcement.
void HandOver(const std::string& dir) {
  constexpr int kPacks = 200'000;
  record::RecordSettings settings;
  settings.path = dir + "/handover.db";
  settings.queue_bound = 1'000'000;
  record::ProductionRecord record(settings);
  record.Start();
  machine_events::Subscribe(record);
  machine_events::Announce(machine_events::ProgramStarted{platform::CalendarMs(), 4, "Kaas", 500, false, false,
                                                          machine_events::AccessLevel::Operator});
  std::vector<double> times_us;
  times_us.reserve(kPacks);
  const auto start = Clock::now();
  for (int i = 0; i < kPacks; ++i) {
    const machine_events::PackDelivered pack{platform::CalendarMs(), i % 2 == 0 ? 'A' : 'B', 4,
                                             static_cast<uint16_t>(495 + i % 13), 500, false};
    const auto before = Clock::now();
    machine_events::Announce(pack);
    times_us.push_back(Microseconds(Clock::now() - before));
    if (i % 4 == 3) std::this_thread::sleep_until(start + std::chrono::microseconds(250 * (i + 1)));
  }
  record.WaitUntilWritten(60'000);
  machine_events::Unsubscribe(record);
  record.Stop();
  std::sort(times_us.begin(), times_us.end());
  double sum = 0;
  for (const double t : times_us) sum += t;
  std::printf("hand-over of a pack (poll -> record), %d packs with the writer committing beside it:\n", kPacks);
  const auto over = std::count_if(times_us.begin(), times_us.end(), [](double t) { return t >= 100.0; });
  std::printf("  mean %.3f us, median %.3f us, 99.9 %% %.3f us, worst %.3f us; %lld of %d at 100 us or more "
              "(target < 100 us)\n",
              sum / kPacks, times_us[kPacks / 2], times_us[kPacks * 999 / 1000], times_us.back(),
              static_cast<long long>(over), kPacks);
}

// One commit as the writer makes it: the packs, both lanes' statistics.
void Commits(const std::string& dir) {
  std::string error;
  auto store = record::ProductionStore::Open(dir + "/commits.db", record::ProductionStore::Access::Write, error);
  if (!store) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  record::RunRow run;
  run.program = 4;
  run.name = "Kaas";
  run.started_ms = platform::CalendarMs();
  run.set_weight_g = run.nominal_g = 500;
  const int64_t run_id = store->StartRun(run).value_or(1);
  const record::PackLimits limits = record::LimitsFor(500);
  record::RunStatistics lanes[2];
  std::printf("commit of one batch (synchronous = FULL, WAL):\n");
  for (const int batch : {4, 50, 500, 5000}) {
    constexpr int kCommits = 40;
    std::vector<double> times_ms;
    int64_t time_ms = platform::CalendarMs();
    for (int c = 0; c < kCommits; ++c) {
      const auto before = Clock::now();
      store->Begin();
      for (int i = 0; i < batch; ++i) {
        const char lane = i % 2 == 0 ? 'A' : 'B';
        const int64_t weight = 495 + (i * 7) % 13;
        store->InsertPack(++time_ms, lane, 4, run_id, weight, 500);
        lanes[i % 2].AddWeighed(weight, limits, time_ms);
      }
      store->SaveLaneStatistics(run_id, 'A', lanes[0]);
      store->SaveLaneStatistics(run_id, 'B', lanes[1]);
      store->Commit();
      times_ms.push_back(Microseconds(Clock::now() - before) / 1000.0);
    }
    std::sort(times_ms.begin(), times_ms.end());
    std::printf("  %5d packs: median %.2f ms, worst %.2f ms (%.1f us a pack)\n", batch, times_ms[kCommits / 2],
                times_ms.back(), times_ms[kCommits / 2] * 1000.0 / batch);
  }
}

// The file after packs of a year's mix (two lanes, weights around 500 g),
// with the write-ahead log folded in.
void SizePerMillion(const std::string& dir, int64_t packs) {
  const std::string path = dir + "/size.db";
  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Write, error);
  if (!store) std::exit(1);
  record::RunRow run;
  run.program = 4;
  run.started_ms = platform::CalendarMs();
  run.set_weight_g = run.nominal_g = 500;
  const int64_t run_id = store->StartRun(run).value_or(1);
  int64_t time_ms = run.started_ms;
  const auto before = Clock::now();
  for (int64_t done = 0; done < packs;) {
    store->Begin();
    for (int i = 0; i < 10'000 && done < packs; ++i, ++done)
      store->InsertPack(time_ms += 250, done % 2 == 0 ? 'A' : 'B', 4, run_id, 490 + done % 25, 500);
    store->Commit();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
  store->Database().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  const uint64_t bytes = FileBytes(path) + FileBytes(path + "-wal");
  std::printf("database size: %lld packs in %.1f MB, %.1f MB per million packs (%.1f bytes a pack; written in %.1f s)\n",
              static_cast<long long>(packs), bytes / 1e6, bytes / 1e6 / (static_cast<double>(packs) / 1e6),
              static_cast<double>(bytes) / static_cast<double>(packs), seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t packs_for_size = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
  const std::string dir = TempDirectory();
  HandOver(dir);
  Commits(dir);
  SizePerMillion(dir, packs_for_size);
  std::filesystem::remove_all(dir);
  return 0;
}
