// Kills the console with SIGKILL at random moments while it rewrites each
// of its files, and checks after every kill that each file holds its old
// contents or its new, never a mix or a short file; prints what it found.
//
//   kill_loop [--kills N] [--seed S] [--baud-pace] [--scenario NAME]... [--verbose]
//
// Each scenario first runs once without a kill: that run gives the new
// contents of every file, how long a rewrite takes and when it comes. Then
// the scenarios take turns. Two kills in three follow a write: the loop
// watches the directories and kills a random few microseconds after the
// console made the temporary file of a rewrite (or changed the log in
// place), so that many land inside the write; the others fall anywhere in
// the run. A kill that lands inside a replacement leaves its temporary file
// behind, which the next start must remove.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console_session.h"
#include "kill_loop/file_states.h"
#include "kill_loop/scenarios.h"
#include "kill_loop/write_watch.h"
#include "support/processes.h"

namespace kill_loop {
namespace {

struct Options {
  int kills = 100;
  unsigned seed = 1;
  bool baud_pace = false;
  bool verbose = false;
  std::vector<std::string> scenarios;
};

// What the uninterrupted run of a scenario showed.
struct Reference {
  Snapshot after;
  double rewritten_ms = 0;  // from the start until the rewrite was over
  double window_us = 0;     // the longest write seen (temporary made to renamed)
  int writes = 0;
};

struct Figures {
  int kills = 0;
  int after_a_write = 0;
  int anywhere = 0;
  int inside_a_write = 0;     // a temporary file was left
  int save_behind = 0;        // the log: between a record and the save file
  int ended_before_kill = 0;  // the console had stopped by itself
  int failures = 0;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool IsTarget(const WriteEvent& event, const Scenario& scenario) {
  if (scenario.in_place) return event.kind == WriteEvent::Kind::ChangedInPlace && event.file == "LOGGING.vxw";
  return event.kind == WriteEvent::Kind::TemporaryMade;
}

class Loop {
 public:
  Loop(Options options, std::vector<Scenario> scenarios)
      : options_(std::move(options)), scenarios_(std::move(scenarios)), random_(options_.seed) {}

  int Run();

 private:
  struct Running {
    Scenario* scenario;
    std::unique_ptr<e2e::ConsoleSession> session;
    Reference reference;
    int runs = 0;
  };

  std::string Root(Running& running) const {
    std::string root = running.session->RootFile("");
    return root.substr(0, root.size() - 1);
  }
  bool RunReference(Running& running);
  void KillOnce(Running& running, int number);
  void Report(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  }

  Options options_;
  std::vector<Scenario> scenarios_;
  std::mt19937 random_;
  std::map<std::string, Figures> figures_;  // by scenario
  // "scenario: file" -> kind -> count
  std::map<std::string, std::map<std::string, int>> outcomes_;
  int leftovers_removed_ = 0;
  int leftovers_kept_ = 0;
};

bool Loop::RunReference(Running& running) {
  Scenario& scenario = *running.scenario;
  e2e::ConsoleSession& session = *running.session;
  const RunStart start = scenario.prepare(session, random_);
  const Snapshot before = TakeSnapshot(Root(running));
  WriteWatch watch(Root(running), scenario.directories);
  const Clock::time_point started = Clock::now();
  session.Start(scenario.keys + "await end-reference\nquit\n", scenario.arguments);
  std::map<std::string, Clock::time_point> made;
  Clock::time_point last_in_place{};
  Clock::time_point done{};
  const Clock::time_point deadline = started + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    while (auto event = watch.Next(Clock::now() + std::chrono::milliseconds(2))) {
      if (IsTarget(*event, scenario)) ++running.reference.writes;
      if (event->kind == WriteEvent::Kind::TemporaryMade) made[event->file] = event->when;
      if (event->kind == WriteEvent::Kind::ChangedInPlace && event->file == "LOGGING.vxw") last_in_place = event->when;
      double window_us = 0;
      if (event->kind == WriteEvent::Kind::Replaced && made.count(event->file) != 0)
        window_us = std::chrono::duration<double, std::micro>(event->when - made[event->file]).count();
      // In place: from a record to the save file that counts it.
      if (scenario.in_place && event->kind == WriteEvent::Kind::Replaced && last_in_place != Clock::time_point{})
        window_us = std::chrono::duration<double, std::micro>(event->when - last_in_place).count();
      running.reference.window_us = std::max(running.reference.window_us, window_us);
    }
    const bool stopped = !test_support::StillRunning(session.pid());
    if (scenario.rewritten(session, start) && (!scenario.ends_by_itself || stopped)) {
      done = Clock::now();
      break;
    }
    if (stopped) break;
  }
  session.Go("end-reference");
  const test_support::ConsoleRun run = session.Finish();
  running.reference.after = TakeSnapshot(Root(running));
  if (done == Clock::time_point{}) {
    Report(scenario.name + ": the uninterrupted run did not rewrite its file:\n" + run.output);
    return false;
  }
  running.reference.rewritten_ms = Milliseconds(done - started);
  if (!running.reference.after.temporaries.empty()) {
    Report(scenario.name + ": the uninterrupted run left " + running.reference.after.temporaries.front());
    return false;
  }
  const bool changed = before.files != running.reference.after.files;
  if (!changed) Report(scenario.name + ": the uninterrupted run changed no file");
  return changed;
}

void Loop::KillOnce(Running& running, int number) {
  Scenario& scenario = *running.scenario;
  e2e::ConsoleSession& session = *running.session;
  Figures& figures = figures_[scenario.name];
  const RunStart start = scenario.prepare(session, random_);
  const Snapshot before = TakeSnapshot(Root(running));
  const std::size_t polls_before = session.sim().TraceLines("RX 31 01").size();
  WriteWatch watch(Root(running), scenario.directories);
  const int64_t started_s = std::time(nullptr);
  const Clock::time_point started = Clock::now();
  session.Start(scenario.keys + "await end-" + std::to_string(number) + "\nquit\n", scenario.arguments);

  // Two runs in three after a write, in turn, so that a short loop has both.
  const bool after_a_write = running.runs++ % 3 != 2;
  bool saw_a_write = false;
  if (after_a_write) {
    const int nth = std::uniform_int_distribution<int>(1, std::max(1, running.reference.writes))(random_);
    const double spread_us = std::max(2 * running.reference.window_us, 100.0);
    const auto delay = std::chrono::nanoseconds(
        static_cast<int64_t>(std::uniform_real_distribution<double>(0, spread_us)(random_) * 1000));
    const Clock::time_point give_up =
        started + std::chrono::milliseconds(static_cast<int64_t>(3 * running.reference.rewritten_ms) + 5000);
    int seen = 0;
    while (auto event = watch.Next(give_up)) {
      saw_a_write = saw_a_write || event->kind == WriteEvent::Kind::TemporaryMade;
      if (IsTarget(*event, scenario) && ++seen == nth) {
        // Spun, not slept: the delays are shorter than a sleep's slack.
        const Clock::time_point at = event->when + delay;
        while (Clock::now() < at) {
        }
        break;
      }
    }
  } else {
    // Up to a little past the end of the rewrite; a console that stops by
    // itself is killed before it stops.
    const double end_ms = (scenario.ends_by_itself ? 1.0 : 1.25) * running.reference.rewritten_ms;
    const double at_ms = std::uniform_real_distribution<double>(0, end_ms)(random_);
    std::this_thread::sleep_until(started + std::chrono::microseconds(static_cast<int64_t>(at_ms * 1000)));
  }
  const bool ended = !test_support::StillRunning(session.pid());
  session.Signal(SIGKILL);
  session.Finish();
  while (auto event = watch.Next(Clock::now()))
    saw_a_write = saw_a_write || event->kind == WriteEvent::Kind::TemporaryMade;

  const Snapshot now = TakeSnapshot(Root(running));
  if (ended) {
    ++figures.ended_before_kill;
  } else {
    ++figures.kills;
    ++(after_a_write ? figures.after_a_write : figures.anywhere);
  }
  std::vector<Outcome> outcomes = CompareWithRuns(before, running.reference.after, now, scenario.structural);
  bool save_behind = false;
  if (scenario.check) {
    const std::vector<Outcome> structural = scenario.check(session, start, now, started_s, save_behind);
    outcomes.insert(outcomes.end(), structural.begin(), structural.end());
  }
  if (save_behind) ++figures.save_behind;

  // What this kill left, and whether this start removed what the last left.
  int left_now = 0;
  for (const std::string& temporary : now.temporaries)
    if (std::find(before.temporaries.begin(), before.temporaries.end(), temporary) == before.temporaries.end())
      ++left_now;
  if (left_now > 0 && !ended) ++figures.inside_a_write;
  const bool past_start = saw_a_write || session.sim().TraceLines("RX 31 01").size() > polls_before;
  for (const std::string& temporary : before.temporaries) {
    const bool kept = std::find(now.temporaries.begin(), now.temporaries.end(), temporary) != now.temporaries.end();
    if (!past_start) continue;
    if (kept) {
      ++leftovers_kept_;
      outcomes.push_back({temporary, "left beside its file after the next start", true});
    } else {
      ++leftovers_removed_;
    }
  }

  std::string line;
  for (const Outcome& outcome : outcomes) {
    ++outcomes_[scenario.name + ": " + outcome.file][outcome.failure ? "FAILED: " + outcome.kind : outcome.kind];
    if (outcome.failure) {
      ++figures.failures;
      Report("kill " + std::to_string(number) + " (" + scenario.name + "): " + outcome.file + ": " + outcome.kind);
    }
    line += " " + outcome.file + "=" + outcome.kind;
  }
  if (options_.verbose)
    Report("kill " + std::to_string(number) + " " + scenario.name + " " +
           std::to_string(static_cast<int>(Milliseconds(Clock::now() - started))) + " ms" +
           (after_a_write ? " after a write" : " anywhere") + (ended ? " (had ended)" : "") +
           (left_now > 0 ? " inside a write" : "") + ":" + line);
}

int Loop::Run() {
  const Clock::time_point began = Clock::now();
  std::vector<Running> running;
  for (Scenario& scenario : scenarios_) {
    if (!options_.scenarios.empty() &&
        std::find(options_.scenarios.begin(), options_.scenarios.end(), scenario.name) == options_.scenarios.end())
      continue;
    std::vector<std::string> simulator = scenario.simulator_options;
    if (options_.baud_pace) simulator.push_back("--baud-pace");
    Running entry{&scenario, std::make_unique<e2e::ConsoleSession>(simulator), {}};
    if (scenario.set_up) scenario.set_up(*entry.session);
    if (!RunReference(entry)) return 2;
    char text[160];
    std::snprintf(text, sizeof text, "%-22s uninterrupted: rewritten after %.0f ms, %d write(s), longest %.0f us",
                  scenario.name.c_str(), entry.reference.rewritten_ms, entry.reference.writes,
                  entry.reference.window_us);
    Report(text);
    running.push_back(std::move(entry));
  }
  if (running.empty()) {
    Report("no scenario of that name");
    return 2;
  }
  int total_kills = 0;
  for (int number = 0; total_kills < options_.kills; ++number) {
    Running& entry = running[static_cast<std::size_t>(number) % running.size()];
    const int before = figures_[entry.scenario->name].kills;
    KillOnce(entry, number);
    total_kills += figures_[entry.scenario->name].kills - before;
  }

  Figures all;
  Report("");
  Report("scenario               kills  after-write  anywhere  inside-write  log-save-behind  ended-first  failures");
  for (const Running& entry : running) {
    const Figures& f = figures_[entry.scenario->name];
    char text[200];
    std::snprintf(text, sizeof text, "%-22s %5d  %11d  %8d  %12d  %15d  %11d  %8d", entry.scenario->name.c_str(),
                  f.kills, f.after_a_write, f.anywhere, f.inside_a_write, f.save_behind, f.ended_before_kill,
                  f.failures);
    Report(text);
    all.kills += f.kills;
    all.inside_a_write += f.inside_a_write;
    all.save_behind += f.save_behind;
    all.failures += f.failures;
  }
  Report("");
  Report("file outcomes after a kill:");
  for (const auto& [file, kinds] : outcomes_) {
    std::string line = "  " + file + ":";
    for (const auto& [kind, count] : kinds) line += " " + kind + " " + std::to_string(count) + ";";
    Report(line);
  }
  char text[300];
  std::snprintf(text, sizeof text,
                "\n%d kills in %.0f s (seed %u): %d landed inside a replacement (its temporary file left behind), "
                "%d between a log record and its save file; temporary files removed at the next start %d, left %d; "
                "failures %d",
                all.kills, Milliseconds(Clock::now() - began) / 1000, options_.seed, all.inside_a_write,
                all.save_behind, leftovers_removed_, leftovers_kept_, all.failures);
  Report(text);
  return all.failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kill_loop

int main(int argc, char** argv) {
  kill_loop::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--kills" && has_value)
      options.kills = std::atoi(argv[++i]);
    else if (arg == "--seed" && has_value)
      options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--scenario" && has_value)
      options.scenarios.push_back(argv[++i]);
    else if (arg == "--baud-pace")
      options.baud_pace = true;
    else if (arg == "--verbose")
      options.verbose = true;
    else {
      std::fprintf(stderr, "usage: kill_loop [--kills N] [--seed S] [--baud-pace] [--scenario NAME]... [--verbose]\n");
      return 2;
    }
  }
  return kill_loop::Loop(options, kill_loop::AllScenarios(ZELO_MESSAGE_FILES_DIR)).Run();
}
