// How long a value the unit sends takes to reach the operator: the real
// console, headless, against weighunit-sim at the real line's pace; the
// unit's set weight (status word 76) is changed over its control channel
// again and again, and each time this measures, from the moment the last
// byte of the first reply that carries the new value has crossed the line,
//   - until the console announces a new picture of its screen (its pixels
//     have changed: the browser view's event stream), and
//   - until the browser view's picture (/screen.png) with the change has
//     arrived, as a viewer's page fetches it.
//
//   build/bench/screen_latency_bench [CHANGES]
//
// The reply's last byte is taken as the time the simulator wrote the reply
// to its trace (when it starts to send it) plus the time of the reply's
// other 133 bytes at 19200 baud 8E1 (76.2 ms). Prints the median and the 99th percentile of
// each (the goals: under 100 ms to the screen, under 200 ms to the browser).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "link/protocol_constants.h"
#include "live_console.h"
#include "support/network.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultChanges = 40;
constexpr int kSettleSeconds = 5;
// The first of a reply's 134 bytes leaves at once, the last 133 bytes of 11
// bits at 19200 baud later.
constexpr auto kReplyOnTheLine = std::chrono::microseconds(133 * 11 * 1'000'000 / 19200);

// The set weight a status reply of page 0 (the production page) carries,
// from its trace line ("TX 32 03 00 00 ..."); nullopt for any other line.
std::optional<int> SetWeightIn(const std::string& line) {
  if (line.rfind("TX 32 03 00 00 ", 0) != 0) return std::nullopt;
  std::istringstream bytes(line.substr(3));
  std::vector<int> frame;
  for (std::string hex; bytes >> hex;) frame.push_back(std::stoi(hex, nullptr, 16));
  const std::size_t at = protocol::kBlockDataOffset + protocol::status::kSetWeight;
  if (frame.size() < at + 2) return std::nullopt;
  return frame[at] << 8 | frame[at + 1];
}

// Follows the simulator's trace as it grows, noting when each line was
// first seen here.
class TraceFollower {
 public:
  explicit TraceFollower(std::string path) : path_(std::move(path)) {}
  // Reads what was added; the lines, each with the time it was seen.
  std::vector<std::pair<std::string, Clock::time_point>> Added() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset_);
    std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset_ += static_cast<long>(added.size());
    partial_ += added;
    std::vector<std::pair<std::string, Clock::time_point>> lines;
    const auto now = Clock::now();
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines.emplace_back(partial_.substr(0, end), now);
      partial_.erase(0, end + 1);
    }
    return lines;
  }

 private:
  std::string path_;
  long offset_ = 0;
  std::string partial_;
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> changes_argument = bench::SecondsArgument(argc, argv, kDefaultChanges);
  if (!changes_argument) return 2;
  const int changes = *changes_argument;
  const std::string work = bench::MakeWorkDirectory("zelo-latency");
  if (work.empty() || !bench::PrepareRunningProgram(work + "/root/vxwork")) return 1;

  const std::string trace = work + "/trace.txt";
  const std::string control = work + "/control";
  const std::string sim_output = work + "/sim-output.txt";
  const pid_t simulator = bench::Start({ZELO_SIM_BINARY, "--link", work + "/ttyUNIT", "--baud-pace", "--production",
                                        "off", "--trace", trace, "--control", control},
                                       {}, sim_output);
  if (!bench::WaitForReady(sim_output, simulator)) {
    std::fprintf(stderr, "the simulator did not start:\n%s", bench::ReadText(sim_output).c_str());
    return 1;
  }
  const int port = test_support::FreeLoopbackPort();
  const std::string keys = work + "/keys.txt";
  std::ofstream(keys) << "wait " << (kSettleSeconds + changes * 3 + 10) * 1000 << "\n";
  const pid_t console = bench::Start({ZELO_BINARY},
                                     {{"ZELO_ROOT", work + "/root"},
                                      {"ZELO_DISPLAY", "headless"},
                                      {"ZELO_KEYS", keys},
                                      {"ZELO_COM1", work + "/ttyUNIT"},
                                      {"ZELO_SNAPSHOT", ""},
                                      {"ZELO_REMOTE", "127.0.0.1:" + std::to_string(port)}},
                                     work + "/console-output.txt");
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));

  httplib::Client pictures("127.0.0.1", port);
  TraceFollower follower(trace);
  follower.Added();
  std::vector<double> to_screen;
  std::vector<double> to_browser;
  for (int change = 0; change < changes; ++change) {
    const int weight = 2000 + 17 * (change + 1);
    // What the last change brought has settled on the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto before = pictures.Get("/screen.png");
    if (!before || before->status != 200) break;
    std::optional<Clock::time_point> reply_end;
    std::optional<Clock::time_point> announced;
    std::optional<Clock::time_point> fetched;
    httplib::Client stream("127.0.0.1", port);
    // The event stream, followed on a thread of its own from before the
    // change; a picture that differs from the one before ends it.
    std::thread viewer([&] {
      std::string pending;
      stream.Get("/events", [&](const char* data, std::size_t length) {
        pending.append(data, length);
        for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
          const bool screen = pending.compare(0, 13, "event: screen") == 0;
          pending.erase(0, end + 2);
          if (!screen) continue;
          const auto seen = Clock::now();
          httplib::Client fetcher("127.0.0.1", port);
          const auto picture = fetcher.Get("/screen.png");
          if (picture && picture->status == 200 && picture->body != before->body) {
            announced = seen;
            fetched = Clock::now();
            return false;
          }
        }
        return true;
      });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(control) << "set-weight " << weight << "\n";
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (!reply_end && Clock::now() < deadline) {
      for (const auto& [line, seen] : follower.Added())
        if (!reply_end && SetWeightIn(line) == weight) reply_end = seen + kReplyOnTheLine;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stream.stop();
    viewer.join();
    if (!reply_end || !announced) {
      std::fprintf(stderr, "change %d to %d g: %s\n", change + 1, weight,
                   !reply_end ? "no reply carried it within 3 s" : "the screen did not change within 2 s");
    }
    if (reply_end && announced && fetched) {
      to_screen.push_back(std::chrono::duration<double, std::milli>(*announced - *reply_end).count());
      to_browser.push_back(std::chrono::duration<double, std::milli>(*fetched - *reply_end).count());
    }
  }
  kill(console, SIGTERM);
  waitpid(console, nullptr, 0);
  kill(simulator, SIGTERM);
  waitpid(simulator, nullptr, 0);

  std::printf("From the unit's reply to what the operator sees, %zu of %d changes of the set weight measured\n",
              to_screen.size(), changes);
  std::printf("  to the console's screen (new picture announced): median %6.1f ms, p99 %6.1f ms (goal < 100)\n",
              Percentile(to_screen, 0.5), Percentile(to_screen, 0.99));
  std::printf("  to the browser view's picture (fetched):         median %6.1f ms, p99 %6.1f ms (goal < 200)\n",
              Percentile(to_browser, 0.5), Percentile(to_browser, 0.99));
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return to_screen.size() * 2 >= static_cast<std::size_t>(changes) ? 0 : 1;
}
