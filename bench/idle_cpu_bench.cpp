// How much processor time the console costs while it waits for a key: the
// real console, headless, on the main operation screen with a key script
// that only waits.
//
//   build/bench/idle_cpu_bench [SECONDS] [--simulator]
//
// Without --simulator the console runs with -n (no link). With it, the
// console runs against weighunit-sim on a pseudo-terminal, paced at 19200
// baud, so the status poll keeps the line busy as it does beside a running
// machine.
//
// Prints the user and system time of the console (from wait4) over the run
// as a percentage of one core. Target: under 2 %.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int kDefaultSeconds = 10;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = kDefaultSeconds;
  bool with_simulator = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--simulator") == 0) {
      with_simulator = true;
    } else if (std::atoi(argv[i]) > 0) {
      seconds = std::atoi(argv[i]);
    } else {
      std::fprintf(stderr, "usage: %s [SECONDS] [--simulator]\n", argv[0]);
      return 2;
    }
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "zelo-idle-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string work = pattern;
  const std::string keys = work + "/keys.txt";
  std::ofstream(keys) << "wait " << seconds * 1000 << "\n";

  pid_t simulator = -1;
  std::vector<std::pair<std::string, std::string>> environment = {
      {"ZELO_ROOT", work + "/root"}, {"ZELO_DISPLAY", "headless"}, {"ZELO_KEYS", keys},
      {"ZELO_SNAPSHOT", ""}};
  std::vector<std::string> console_argv = {ZELO_BINARY};
  if (with_simulator) {
    const std::string link = work + "/ttyUNIT";
    const std::string sim_output = work + "/sim-output.txt";
    // At the real line's byte rate: an unpaced simulator answers at once and
    // the console would poll as fast as the processor goes.
    simulator = bench::Start({ZELO_SIM_BINARY, "--link", link, "--baud-pace"}, {}, sim_output);
    if (!bench::WaitForReady(sim_output, simulator)) {
      std::fprintf(stderr, "the simulator did not start:\n%s", bench::ReadText(sim_output).c_str());
      if (simulator > 0) kill(simulator, SIGTERM);
      return 1;
    }
    environment.emplace_back("ZELO_COM1", link);
  } else {
    console_argv.push_back("-n");
  }

  const std::string console_output = work + "/console-output.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t console = bench::Start(console_argv, environment, console_output);
  int status = 0;
  rusage usage{};
  wait4(console, &status, 0, &usage);
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (simulator > 0) {
    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
  }

  const double user_s = Seconds(usage.ru_utime);
  const double system_s = Seconds(usage.ru_stime);
  const double percent = 100.0 * (user_s + system_s) / wall_s;
  std::printf("Idle console (%s), key script \"wait %d000\"\n",
              with_simulator ? "against weighunit-sim --baud-pace" : "-n, no link", seconds);
  std::printf("  wall time    %8.2f s\n", wall_s);
  std::printf("  user time    %8.3f s\n", user_s);
  std::printf("  system time  %8.3f s\n", system_s);
  std::printf("  CPU          %8.2f %% of one core (start-up included)\n", percent);
  std::printf("Target: under 2 %% of one core.\n");

  const std::string output = bench::ReadText(console_output);
  const bool ended_as_expected =
      WIFEXITED(status) && WEXITSTATUS(status) == 1 && output.find("@ line:") != std::string::npos;
  if (!ended_as_expected) {
    std::fprintf(stderr, "the console did not end through the statistics stop (status %d):\n%s",
                 status, output.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return ended_as_expected ? 0 : 1;
}
