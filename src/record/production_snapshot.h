// What the production record shows of itself to the console's screens: the
// run going on with the statistics of its lanes, the last runs, and whether
// the database can be written. Plain values, copied out of the record under
// its lock; nothing here touches the database.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/run_statistics.h"

namespace record {

struct RunRow {
  int64_t id = 0;
  int program = -1;  // zero-based, -1 for none
  std::string name;
  int64_t started_ms = 0;
  std::optional<int64_t> ended_ms;  // none while it runs
  int64_t set_weight_g = 0;
  int64_t nominal_g = 0;
  bool accumulation = false;
};

// A finished or running run with the statistics of both lanes together.
struct RunSummary {
  RunRow run;
  RunStatistics statistics;
};

struct RecordSnapshot {
  bool database_ok = false;
  std::string fault;  // why the database cannot be written, while it cannot
  std::optional<RunRow> run;
  std::array<RunStatistics, 2> lanes{};  // A, B
  std::vector<RunSummary> recent_runs;   // newest first, the running one included
  std::size_t waiting = 0;               // events in memory, not yet written
  int64_t packs_not_kept = 0;            // packs past the bound, counted only
};

// How many runs the snapshot keeps for the screen's list.
constexpr std::size_t kRecentRuns = 48;

}  // namespace record
