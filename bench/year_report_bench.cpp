// A report over a year of synthetic production: runs of ten programs a day,
// packs on two lanes around 500 g, written into production.db as the record
// writes them (packs and the statistics of every run), then reports over the
// whole year, one program and one month, as text, CSV and HTML.
//
//   build/bench/year_report_bench [PACKS ...]
//
// Each number of packs is a database of its own (default 60 million, about
// a year at 120 packs a minute per lane), so the scaling shows. A report
// reads the statistics kept per run and never the packs: its time follows
// the number of runs, not of packs. Target: a year's report under a second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "record/production_report.h"
#include "record/production_store.h"
#include "record/tolerable_negative_error.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kDays = 365;
constexpr int kRunsPerDay = 10;
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kYearStartMs = 1'704'067'200'000;  // 2024-01-01 00:00 UTC

// A cheap, repeatable draw around the target: the sum of four uniform
// numbers is near enough to a normal spread for the figures.
struct Draw {
  uint64_t state = 88172645463325252ULL;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int64_t Weight(int64_t target) {
    int64_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += static_cast<int64_t>(Next() % 7);
    if (Next() % 100 == 0) return target - static_cast<int64_t>(Next() % 25);  // an underweight now and then
    return target + sum - 9;
  }
};

uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

bool Generate(const std::string& path, int64_t packs) {
  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Write, error);
  if (!store) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  store->Database().Execute("PRAGMA synchronous = OFF");
  const int runs = kDays * kRunsPerDay;
  const int64_t run_ms = kDayMs / kRunsPerDay;
  Draw draw;
  int64_t written = 0;
  for (int r = 0; r < runs; ++r) {
    const int program = r % 12;
    const int64_t nominal = 250 + 50 * program;
    record::RunRow run{0, program, "Product " + std::to_string(program + 1), kYearStartMs + r * run_ms,
                       kYearStartMs + (r + 1) * run_ms, nominal, nominal, false};
    if (!store->Begin()) return false;
    const auto id = store->StartRun(run);
    if (!id) return false;
    const int64_t run_packs = packs * (r + 1) / runs - written;
    const record::PackLimits limits = record::LimitsFor(nominal);
    record::RunStatistics lanes[2];
    const int64_t step_ms = std::max<int64_t>(1, run_ms / std::max<int64_t>(1, run_packs));
    for (int64_t i = 0; i < run_packs; ++i) {
      const char lane = i % 2 == 0 ? 'A' : 'B';
      const int64_t time_ms = run.started_ms + i * step_ms;
      const int64_t weight = draw.Weight(nominal + 3);
      if (!store->InsertPack(time_ms, lane, program, *id, weight, nominal)) return false;
      lanes[i % 2].AddWeighed(weight, limits, time_ms);
      // The record commits about once a second; here a transaction per
      // hundred thousand packs keeps the generation quick.
      if (i % 100'000 == 99'999 && (!store->Commit() || !store->Begin())) return false;
    }
    if (!store->SaveLaneStatistics(*id, 'A', lanes[0]) || !store->SaveLaneStatistics(*id, 'B', lanes[1]) ||
        !store->Commit())
      return false;
    written += run_packs;
  }
  store->Database().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  return true;
}

template <typename Fn>
double Timed(Fn fn) {
  const auto before = Clock::now();
  fn();
  return Seconds(Clock::now() - before) * 1000.0;
}

void Measure(const std::string& dir, int64_t packs) {
  const std::string path = dir + "/year-" + std::to_string(packs) + ".db";
  const auto before = Clock::now();
  if (!Generate(path, packs)) std::exit(1);
  const double generated_s = Seconds(Clock::now() - before);
  const uint64_t bytes = FileBytes(path) + FileBytes(path + "-wal");

  std::string error;
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Read, error);
  if (!store) std::exit(1);
  std::size_t text_size = 0;
  record::RunStatistics total;
  const double year_ms = Timed([&] {
    const record::ProductionReport report = record::BuildReport(*store, record::RunFilter{}, "the year");
    text_size = record::ReportText(report).size();
    total = report.total;
  });
  const double year_html_ms = Timed([&] {
    text_size += record::ReportHtml(record::BuildReport(*store, record::RunFilter{}, "the year")).size();
  });
  const double year_csv_ms = Timed([&] {
    text_size += record::ReportCsv(record::BuildReport(*store, record::RunFilter{}, "the year")).size();
  });
  record::RunFilter program;
  program.program = 4;
  const double program_ms = Timed([&] { text_size += record::ReportText(record::BuildReport(*store, program, "")).size(); });
  record::RunFilter month;
  month.from_ms = kYearStartMs + 31 * kDayMs;
  month.to_ms = kYearStartMs + 60 * kDayMs;
  const double month_ms = Timed([&] { text_size += record::ReportText(record::BuildReport(*store, month, "")).size(); });
  std::printf("%11lld packs %5d runs  %7.0f MB (%5.1f MB per million)  written in %6.1f s  |  year report: text "
              "%6.1f ms, html %6.1f ms, csv %6.1f ms; one program %5.1f ms; one month %5.1f ms  (%lld packs reported, "
              "%zu bytes of output)\n",
              static_cast<long long>(packs), kDays * kRunsPerDay, bytes / 1e6, bytes / 1e6 / (packs / 1e6),
              generated_s, year_ms, year_html_ms, year_csv_ms, program_ms, month_ms,
              static_cast<long long>(total.packs), text_size);
  std::fflush(stdout);
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {60'000'000};
  char pattern[] = "/tmp/zelo-year-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) return 1;
  std::printf("a year of %d runs (%d a day), reports read the statistics kept per run:\n", kDays * kRunsPerDay,
              kRunsPerDay);
  for (const int64_t packs : sizes) Measure(dir, packs);
  std::filesystem::remove_all(dir);
  return 0;
}
