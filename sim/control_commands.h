// The control language: text lines that force the simulated machine into a
// given state, for tests and demonstrations. One command a line, words
// separated by blanks, numbers decimal or 0x-hex, lanes A or B, buckets 1..16.
// The full list is in sim/README.md and in kControlUsage below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "weighing_unit.h"

namespace sim {

struct ControlResult {
  bool ok = true;
  std::string error;  // why the line was refused
  std::string report;  // a line for the trace after the CONTROL line, or empty
};

// Carries out one line. Blank lines and lines starting with '#' do nothing.
ControlResult apply_control_line(WeighingUnit& unit, std::string_view line, int64_t now_ms);

// One usage line per command, for --help.
std::string control_usage();

}  // namespace sim
