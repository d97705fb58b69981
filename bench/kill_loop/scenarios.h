// What the kill loop makes the console rewrite, one scenario per kind of
// file: the old files it starts from, what the operator types and what the
// simulated unit asks for, and how to tell that an uninterrupted run has
// done its rewrite.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console_session.h"
#include "kill_loop/file_states.h"

namespace kill_loop {

// What one run starts from, for the checks after it.
struct RunStart {
  int log_slot = 0;                       // the weighing log's saved slot
  Bytes save;                             // the save file as written before the run
  std::map<std::string, Bytes> programs;  // the program files written before the run
  std::size_t trace_lines = 0;            // the unit's trace before the run
};

struct Scenario {
  std::string name;
  // The unit stands still unless a scenario says otherwise.
  std::vector<std::string> simulator_options = {"--production", "off"};
  std::vector<std::string> arguments;  // the console's command line
  // Directories (relative to the root) where the rewritten files lie.
  std::vector<std::string> directories = {"vxwork"};
  // The weighing log's records, written in place.
  bool in_place = false;
  // The console stops by itself once its file is made.
  bool ends_by_itself = false;
  // Once, when the scenario's unit has started.
  std::function<void(e2e::ConsoleSession&)> set_up;
  // Before each run: the old files, the unit's requests.
  std::function<RunStart(e2e::ConsoleSession&, std::mt19937&)> prepare;
  std::string keys;
  // An uninterrupted run has done its rewrite.
  std::function<bool(e2e::ConsoleSession&, const RunStart&)> rewritten;
  // Files checked by their structure rather than against an uninterrupted
  // run, and that check.
  std::vector<std::string> structural;
  std::function<std::vector<Outcome>(e2e::ConsoleSession&, const RunStart&, const Snapshot&, int64_t started_s,
                                     bool& save_behind)>
      check;
};

// The scenarios; message files are copied from the directory given.
std::vector<Scenario> AllScenarios(const std::string& message_files);

}  // namespace kill_loop
