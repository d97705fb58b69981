// How much processor time the console costs while it waits for a key: the
// real console, headless, on the main operation screen with a key script
// that only waits. Two figures:
//
//   - with -n (no link): nothing at all happens, so all of it is the wait;
//   - against weighunit-sim on a pseudo-terminal, paced at 19200 baud, so
//     the status poll keeps the line busy as it does beside a running
//     machine.
//
//   build/bench/idle_cpu_bench [SECONDS]
//
// The console's time on a processor (all its threads, from
// /proc/PID/task/*/schedstat, in nanoseconds) and its wake-ups (voluntary
// context switches) are read once it has settled and again SECONDS later,
// so start-up and shut-down stay out of the figures. Each figure is the
// median of three runs: on a shared machine one run now and then catches
// another program's load. Targets: under 0.3 % of one core with -n, under
// 0.5 % while polling.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kRuns = 3;
// Start-up, the first exchanges with the unit and the first screen are over
// by then.
constexpr int kSettleSeconds = 2;

struct Mode {
  const char* name;
  bool with_simulator;
  double target_percent;
};

struct Result {
  double percent = 0;
  double wake_ups_per_s = 0;
  bool ok = false;
};

Result Measure(const std::string& work, const Mode& mode, int seconds) {
  std::filesystem::create_directories(work);
  const std::string keys = work + "/keys.txt";
  std::ofstream(keys) << "wait " << (kSettleSeconds + seconds + 1) * 1000 << "\n";
  std::vector<std::pair<std::string, std::string>> environment = {
      {"ZELO_ROOT", work + "/root"}, {"ZELO_DISPLAY", "headless"}, {"ZELO_KEYS", keys}, {"ZELO_SNAPSHOT", ""}};
  std::vector<std::string> console_argv = {ZELO_BINARY};
  pid_t simulator = -1;
  if (mode.with_simulator) {
    const std::string link = work + "/ttyUNIT";
    const std::string sim_output = work + "/sim-output.txt";
    // At the real line's byte rate: an unpaced simulator answers at once and
    // the console would poll as fast as the processor goes.
    simulator = bench::Start({ZELO_SIM_BINARY, "--link", link, "--baud-pace"}, {}, sim_output);
    if (!bench::WaitForReady(sim_output, simulator)) {
      std::fprintf(stderr, "the simulator did not start:\n%s", bench::ReadText(sim_output).c_str());
      if (simulator > 0) kill(simulator, SIGTERM);
      return {};
    }
    environment.emplace_back("ZELO_COM1", link);
  } else {
    console_argv.push_back("-n");
  }

  const std::string console_output = work + "/console-output.txt";
  const pid_t console = bench::Start(console_argv, environment, console_output);
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
  const bench::CpuSample first = bench::TakeCpuSample(console);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const bench::CpuSample last = bench::TakeCpuSample(console);
  int status = 0;
  waitpid(console, &status, 0);
  if (simulator > 0) {
    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
  }

  Result result;
  const double wall_s = std::chrono::duration<double>(last.when - first.when).count();
  result.percent = bench::CpuPercent(first, last);
  result.wake_ups_per_s = (last.wake_ups - first.wake_ups) / wall_s;
  const std::string output = bench::ReadText(console_output);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 1 && output.find("@ line:") != std::string::npos;
  if (!result.ok) {
    std::fprintf(stderr, "the console did not end through the statistics stop (status %d):\n%s", status,
                 output.c_str());
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> seconds_argument = bench::SecondsArgument(argc, argv, kDefaultSeconds);
  if (!seconds_argument) return 2;
  const int seconds = *seconds_argument;
  const std::string work = bench::MakeWorkDirectory("zelo-idle");
  if (work.empty()) return 1;

  const Mode modes[] = {
      {"-n, no link", false, 0.3},
      {"polling weighunit-sim --baud-pace", true, 0.5},
  };
  bool all_ok = true;
  std::printf("Idle console on the main screen, measured over %d s of a key script's wait\n", seconds);
  for (const Mode& mode : modes) {
    std::vector<double> percents;
    std::vector<double> wake_ups;
    for (int run = 0; run < kRuns; ++run) {
      const std::string run_dir = work + "/" + (mode.with_simulator ? "polling-" : "no-link-") + std::to_string(run);
      const Result result = Measure(run_dir, mode, seconds);
      all_ok = all_ok && result.ok;
      percents.push_back(result.percent);
      wake_ups.push_back(result.wake_ups_per_s);
    }
    std::sort(percents.begin(), percents.end());
    std::sort(wake_ups.begin(), wake_ups.end());
    std::printf("  %-36s %6.2f %% of one core (target under %.1f %%), %6.1f wake-ups a second\n", mode.name,
                percents[kRuns / 2], mode.target_percent, wake_ups[kRuns / 2]);
  }

  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return all_ok ? 0 : 1;
}
