// How fast the console talks with the weighing unit: the real console,
// headless, against weighunit-sim for a number of seconds, once at the real
// line's pace and once unpaced.
//
//   build/bench/exchange_rate_bench [SECONDS]
//
// Counts the frames the unit received (its trace) and prints exchanges per
// second. At 19200 baud with 11 bits a byte, one exchange (7 bytes out, 134
// back) takes 141 x 11 / 19200 s: at most about 12.4 a second. Targets: at
// least 97 % of that paced, and at least 1000 a second unpaced, so the
// console is never the slower side.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr double kLineLimit = 19200.0 / (11.0 * (7 + 134));

struct Result {
  int exchanges = 0;
  double seconds = 0;
  bool ok = false;
};

Result Measure(const std::string& work, int seconds, bool paced) {
  const std::string link = work + "/ttyUNIT";
  const std::string trace = work + "/trace.txt";
  const std::string sim_output = work + "/sim-output.txt";
  std::vector<std::string> sim_argv = {ZELO_SIM_BINARY, "--link", link, "--trace", trace};
  if (paced) sim_argv.push_back("--baud-pace");
  const pid_t simulator = bench::Start(sim_argv, {}, sim_output);
  Result result;
  if (!bench::WaitForReady(sim_output, simulator)) {
    std::fprintf(stderr, "the simulator did not start:\n%s", bench::ReadText(sim_output).c_str());
    return result;
  }
  const std::string keys = work + "/keys.txt";
  // The first seconds go to starting up; the count runs over a wait that
  // starts once the link is live.
  std::ofstream(keys) << "wait 1500\nsnap " << work << "/start.png\nwait " << seconds * 1000 << "\n";
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"ZELO_ROOT", work + "/root"}, {"ZELO_DISPLAY", "headless"}, {"ZELO_KEYS", keys}, {"ZELO_COM1", link},
      {"ZELO_SNAPSHOT", ""}};
  const pid_t console = bench::Start({ZELO_BINARY}, environment, work + "/console-output.txt");

  // Frames counted from the moment the start picture appears.
  while (!std::filesystem::exists(work + "/start.png")) usleep(1000);
  const auto count_frames = [&trace] {
    std::ifstream in(trace);
    int frames = 0;
    for (std::string line; std::getline(in, line);) frames += line.rfind("RX 31", 0) == 0;
    return frames;
  };
  const int before = count_frames();
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(console, &status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(simulator, SIGTERM);
  waitpid(simulator, nullptr, 0);
  result.exchanges = count_frames() - before;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 1;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
    return 2;
  }
  int exit_code = 0;
  for (const bool paced : {true, false}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelo-rate-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const Result result = Measure(pattern, seconds, paced);
    const double rate = result.exchanges / result.seconds;
    if (paced) {
      std::printf("Paced at 19200 baud: %d exchanges in %.1f s = %.2f a second; the line's limit is %.2f (%.1f %%; "
                  "target at least 97 %%)\n",
                  result.exchanges, result.seconds, rate, kLineLimit, 100.0 * rate / kLineLimit);
    } else {
      std::printf("Unpaced: %d exchanges in %.1f s = %.0f a second (target at least 1000)\n", result.exchanges,
                  result.seconds, rate);
    }
    if (!result.ok) {
      std::fprintf(stderr, "the console did not end as expected\n");
      exit_code = 1;
    }
    std::filesystem::remove_all(pattern);
  }
  return exit_code;
}
