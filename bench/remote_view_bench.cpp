// What the browser view costs while it is watched: the real console, headless,
// against weighunit-sim at the real line's pace with a program running in
// automatic operation (packs every few hundred milliseconds, so the screen
// changes all the time), without the view, and with it watched by 0, 1 and 5
// viewers. Each viewer does what
// the page does: follows the event stream and fetches /screen.png for each
// new screen it is told of.
//
//   build/bench/remote_view_bench [SECONDS]
//
// Prints, for each number of viewers, the screens served a second (PNGs
// fetched, all viewers together, and their size), the new screens the
// console drew a second, the console's processor time (all its threads) in
// percent of one core, and its exchanges with the unit a second, which show
// whether serving the view held up the poll (the line allows about 12.4).
// Each figure is the median of three runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "live_console.h"
#include "support/network.h"

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kRuns = 3;
// Start-up, the program sent to the unit and production under way.
constexpr int kSettleSeconds = 4;
struct Mode {
  const char* name;
  bool view_on;
  int viewers;
};
constexpr Mode kModes[] = {
    {"view off  ", false, 0},
    {"0 viewers ", true, 0},
    {"1 viewer  ", true, 1},
    {"5 viewers ", true, 5},
};

struct Figures {
  double served_per_s = 0;
  double kilobytes_per_screen = 0;
  double drawn_per_s = 0;
  double cpu_percent = 0;
  double exchanges_per_s = 0;
  bool ok = false;
};

// One viewer: the event stream, and the picture of each screen it names.
class Viewer {
 public:
  explicit Viewer(int port) : stream_("127.0.0.1", port), pictures_("127.0.0.1", port) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Viewer() {
    stop_ = true;
    stream_.stop();
    thread_.join();
  }
  long served() const { return served_; }
  long bytes() const { return bytes_; }

 private:
  void Run() {
    std::string pending;
    stream_.Get("/events", [&](const char* data, std::size_t length) {
      pending.append(data, length);
      for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
        const bool screen = pending.compare(0, 13, "event: screen") == 0;
        pending.erase(0, end + 2);
        if (screen && !stop_) {
          if (auto picture = pictures_.Get("/screen.png"); picture && picture->status == 200) {
            ++served_;
            bytes_ += static_cast<long>(picture->body.size());
          }
        }
      }
      return !stop_;
    });
  }

  httplib::Client stream_;
  httplib::Client pictures_;
  std::atomic<bool> stop_{false};
  std::atomic<long> served_{0};
  std::atomic<long> bytes_{0};
  std::thread thread_;
};

// The number of the latest copy of the screen.
long ScreenFrame(int port) {
  httplib::Client client("127.0.0.1", port);
  auto picture = client.Get("/screen.png");
  return picture ? std::atol(picture->get_header_value("X-Screen-Frame").c_str()) : 0;
}

Figures Measure(const std::string& work, const Mode& mode, int seconds) {
  Figures figures;
  if (!bench::PrepareRunningProgram(work + "/root/vxwork")) return figures;
  const std::string link = work + "/ttyUNIT";
  const std::string trace = work + "/trace.txt";
  const pid_t simulator = bench::StartPacedUnit(work);
  if (simulator < 0) return figures;
  const int port = test_support::FreeLoopbackPort();
  const std::string keys = work + "/keys.txt";
  std::ofstream(keys) << "wait " << (kSettleSeconds + seconds + 2) * 1000 << "\n";
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"ZELO_ROOT", work + "/root"},
      {"ZELO_DISPLAY", "headless"},
      {"ZELO_KEYS", keys},
      {"ZELO_COM1", link},
      {"ZELO_SNAPSHOT", ""},
      {"ZELO_REMOTE", mode.view_on ? "127.0.0.1:" + std::to_string(port) : ""}};
  const pid_t console = bench::Start({ZELO_BINARY}, environment, work + "/console-output.txt");
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));

  std::vector<std::unique_ptr<Viewer>> watching;
  for (int i = 0; i < mode.viewers; ++i) watching.push_back(std::make_unique<Viewer>(port));
  const long first_frame = mode.view_on ? ScreenFrame(port) : 0;
  const long first_exchanges = bench::ExchangesSoFar(trace);
  const bench::CpuSample first = bench::TakeCpuSample(console);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const bench::CpuSample last = bench::TakeCpuSample(console);
  const long last_exchanges = bench::ExchangesSoFar(trace);
  const long last_frame = mode.view_on ? ScreenFrame(port) : 0;
  long served = 0;
  long bytes = 0;
  for (auto& viewer : watching) {
    served += viewer->served();
    bytes += viewer->bytes();
  }
  watching.clear();

  int status = 0;
  waitpid(console, &status, 0);
  kill(simulator, SIGTERM);
  waitpid(simulator, nullptr, 0);
  const double wall_s = std::chrono::duration<double>(last.when - first.when).count();
  figures.served_per_s = served / wall_s;
  figures.kilobytes_per_screen = served > 0 ? bytes / 1024.0 / served : 0;
  figures.drawn_per_s = (last_frame - first_frame) / wall_s;
  figures.cpu_percent = bench::CpuPercent(first, last);
  figures.exchanges_per_s = (last_exchanges - first_exchanges) / wall_s;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 1 && (!mode.view_on || first_frame > 0);
  if (!figures.ok) {
    std::fprintf(stderr, "the console did not serve or end as expected (status %d):\n%s", status,
                 bench::ReadText(work + "/console-output.txt").c_str());
  }
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> seconds_argument = bench::SecondsArgument(argc, argv, kDefaultSeconds);
  if (!seconds_argument) return 2;
  const int seconds = *seconds_argument;
  const std::string work_root = bench::MakeWorkDirectory("zelo-remote");
  if (work_root.empty()) return 1;
  bool all_ok = true;
  std::printf("Browser view of a console in live production, measured over %d s, median of %d runs\n", seconds,
              kRuns);
  for (const Mode& mode : kModes) {
    std::vector<double> served, size, drawn, cpu, exchanges;
    for (int run = 0; run < kRuns; ++run) {
      const std::string work = work_root + "/" + std::to_string(&mode - kModes) + "-" + std::to_string(run);
      const Figures figures = Measure(work, mode, seconds);
      all_ok = all_ok && figures.ok;
      served.push_back(figures.served_per_s);
      size.push_back(figures.kilobytes_per_screen);
      drawn.push_back(figures.drawn_per_s);
      cpu.push_back(figures.cpu_percent);
      exchanges.push_back(figures.exchanges_per_s);
    }
    if (!mode.view_on) {
      std::printf("  %s: console %5.2f %% of one core, %5.2f exchanges with the unit a second\n", mode.name,
                  Median(cpu), Median(exchanges));
      continue;
    }
    std::printf("  %s: %6.1f screens served a second (%4.1f KiB each), %5.1f new screens drawn a second, "
                "console %5.2f %% of one core, %5.2f exchanges a second\n",
                mode.name, Median(served), Median(size), Median(drawn), Median(cpu), Median(exchanges));
  }
  std::error_code ignored;
  std::filesystem::remove_all(work_root, ignored);
  return all_ok ? 0 : 1;
}
