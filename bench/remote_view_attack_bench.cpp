// What the browser view's attackers cost the console: the real console,
// headless, against weighunit-sim at the real line's pace with a program
// running in automatic operation and the view on loopback, first left alone
// and then attacked, one attack at a time, by clients without the token:
//
//   idle connections   1500 connections from 50 addresses that send
//                      nothing, reopened when the view closes them
//   chunked bodies     4 clients sending endless chunked bodies to /keys
//   endless headers    4 clients sending header lines without end
//   ranges             16 clients asking for /screen.png in 1000 parts
//   slow clients       20 addresses each sending a header line a second
//   wrong tokens       5 addresses guessing the key token without pause
//   event streams      one address holding eight /events streams, each
//                      reopened as soon as the view ends or refuses it
//   broker flood       the plant's broker (a scripted one on loopback)
//                      sending QoS 2 PUBLISH packets as fast as they go
//   second console     a second console started again and again on the
//                      same files and serial line
//
//   build/bench/remote_view_attack_bench [SECONDS]
//
// Prints for each phase the console's exchanges with the unit a second (the
// line allows about 12.4; the poll must keep it), its resident memory (the
// most seen, and above the idle phase's), the most file descriptors it held,
// and how a viewer beside the attack fared: /status.json asked twice a
// second (answered, and the slowest answer) and, in the guessing phase, the
// token holder's keys, in the event stream phase whether a viewer of
// another address got a stream, in the second console phase how many of
// them ended at once. Last, how long the console took to end (SIGTERM)
// while 20 slow clients were in the middle of their requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "live_console.h"
#include "support/fake_mqtt_broker.h"
#include "support/network.h"

namespace {

constexpr int kDefaultSeconds = 10;
// Start-up, the program sent to the unit and production under way.
constexpr int kSettleSeconds = 4;
constexpr const char* kToken = "bench-token-0123456789abcdef";

using Clock = std::chrono::steady_clock;

// A TCP connection from a loopback address of our choosing.
int Connect(int port, const std::string& from) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in view{};
  view.sin_family = AF_INET;
  view.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &view.sin_addr);
  // A short wait for each send and receive: the attacker never blocks long.
  timeval timeout{0, 200'000};
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(socket, reinterpret_cast<sockaddr*>(&view), sizeof view) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

bool SendText(int socket, const std::string& text) {
  return send(socket, text.data(), text.size(), MSG_NOSIGNAL) > 0;
}

// Whether the view closed the connection (a read gives its end).
bool ClosedByTheView(int socket) {
  char buffer[512];
  const ssize_t got = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// One attack: clients on threads of their own until told to stop.
class Attack {
 public:
  virtual ~Attack() = default;
  virtual void Run(int port, const std::atomic<bool>& going) = 0;
};

std::string HostLine(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

class IdleConnections final : public Attack {
 public:
  void Run(int port, const std::atomic<bool>& going) override {
    std::vector<int> open;
    while (going) {
      // Reopen what the view closed, up to 1500.
      std::erase_if(open, [](int socket) {
        if (!ClosedByTheView(socket)) return false;
        close(socket);
        return true;
      });
      // From 50 addresses, so that the limit in all is met, not only the
      // one for each address.
      for (int i = 0; open.size() < 1500 && i < 100 && going; ++i)
        if (const int socket = Connect(port, "127.0.9." + std::to_string(i % 50 + 1)); socket >= 0)
          open.push_back(socket);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int socket : open) close(socket);
  }
};

// Clients that send a head and then the same text again and again,
// reconnecting whenever the view closes on them.
class EndlessSenders final : public Attack {
 public:
  EndlessSenders(int clients, std::function<std::string(int)> head, std::string endless)
      : clients_(clients), head_(std::move(head)), endless_(std::move(endless)) {}
  void Run(int port, const std::atomic<bool>& going) override {
    std::vector<std::thread> threads;
    for (int i = 0; i < clients_; ++i) {
      threads.emplace_back([&, i] {
        while (going) {
          const int socket = Connect(port, "127.0.8." + std::to_string(i + 1));
          if (socket < 0) continue;
          if (SendText(socket, head_(port)))
            while (going && SendText(socket, endless_)) {
            }
          close(socket);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  int clients_;
  std::function<std::string(int)> head_;
  std::string endless_;
};

// Asks for the picture and reads the answer to its end, again and again.
class Ranges final : public Attack {
 public:
  void Run(int port, const std::atomic<bool>& going) override {
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 1000; ++i) ranges += ",0-";
    const std::string request = "GET /screen.png HTTP/1.1\r\n" + HostLine(port) + "Range: " + ranges + "\r\n\r\n";
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
      threads.emplace_back([&, i] {
        char buffer[65536];
        while (going) {
          const int socket = Connect(port, "127.0.5." + std::to_string(i + 1));
          if (socket < 0) continue;
          if (SendText(socket, request))
            while (going && (recv(socket, buffer, sizeof buffer, 0) > 0 || errno == EAGAIN)) {
            }
          close(socket);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
};

// Each address sends a header line a second and never ends its request.
class SlowClients final : public Attack {
 public:
  void Run(int port, const std::atomic<bool>& going) override {
    std::vector<int> sockets(20, -1);
    while (going) {
      for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (sockets[i] >= 0 && (ClosedByTheView(sockets[i]) || !SendText(sockets[i], "X-Slow: still here\r\n"))) {
          close(sockets[i]);
          sockets[i] = -1;
        }
        if (sockets[i] < 0) {
          sockets[i] = Connect(port, "127.0.7." + std::to_string(i + 1));
          if (sockets[i] >= 0) SendText(sockets[i], "GET /status.json HTTP/1.1\r\n" + HostLine(port));
        }
      }
      for (int i = 0; i < 10 && going; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int socket : sockets)
      if (socket >= 0) close(socket);
  }
};

class WrongTokens final : public Attack {
 public:
  void Run(int port, const std::atomic<bool>& going) override {
    const std::string guess = "POST /keys HTTP/1.1\r\n" + HostLine(port) +
                              "Authorization: Bearer wrong-token-000000000000\r\nContent-Length: 3\r\n\r\nF3\n";
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
      threads.emplace_back([&, i] {
        while (going) {
          const int socket = Connect(port, "127.0.6." + std::to_string(i + 2));
          if (socket < 0) continue;
          // The answer, held back or not, and the view's end of it.
          char buffer[512];
          if (SendText(socket, guess))
            while (going && (recv(socket, buffer, sizeof buffer, 0) > 0 || errno == EAGAIN)) {
            }
          close(socket);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
};

// One address holds eight event streams and opens each again as soon as
// the view ends or refuses it.
class HeldEventStreams final : public Attack {
 public:
  void Run(int port, const std::atomic<bool>& going) override {
    const std::string request = "GET /events HTTP/1.1\r\n" + HostLine(port) + "\r\n";
    std::vector<int> sockets(8, -1);
    while (going) {
      for (int& socket : sockets) {
        if (socket >= 0 && ClosedByTheView(socket)) {
          close(socket);
          socket = -1;
        }
        if (socket < 0) {
          socket = Connect(port, "127.0.4.1");
          if (socket >= 0) SendText(socket, request);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int socket : sockets)
      if (socket >= 0) close(socket);
  }
};

// The plant's broker floods the console with QoS 2 PUBLISH packets for as
// long as the phase lasts.
class BrokerFlood final : public Attack {
 public:
  explicit BrokerFlood(test_support::FakeMqttBroker& broker) : broker_(broker) {}
  void Run(int, const std::atomic<bool>& going) override {
    broker_.Flood(true);
    while (going) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    broker_.Flood(false);
  }

 private:
  test_support::FakeMqttBroker& broker_;
};

// A second console on the same files and line, started again as soon as
// it ends; it must end at once.
class SecondConsoles final : public Attack {
 public:
  SecondConsoles(std::vector<std::pair<std::string, std::string>> environment, std::string output, std::atomic<int>& started,
                 std::atomic<int>& ended_at_once)
      : environment_(std::move(environment)), output_(std::move(output)), started_(started),
        ended_at_once_(ended_at_once) {}
  void Run(int, const std::atomic<bool>& going) override {
    while (going) {
      const pid_t second = bench::Start({ZELO_BINARY}, environment_, output_);
      ++started_;
      const auto began = Clock::now();
      int status = 0;
      while (waitpid(second, &status, WNOHANG) == 0) {
        if (Clock::now() - began > std::chrono::seconds(5)) {
          kill(second, SIGKILL);
          waitpid(second, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (Clock::now() - began <= std::chrono::seconds(5)) ++ended_at_once_;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> environment_;
  std::string output_;
  std::atomic<int>& started_;
  std::atomic<int>& ended_at_once_;
};

struct Phase {
  const char* name;
  std::function<std::unique_ptr<Attack>()> attack;  // null: left alone
  bool token_holder = false;  // the token holder types beside it
  bool events_viewer = false;  // a viewer of another address opens the event stream beside it
};

// What a viewer at 127.0.0.1 sees meanwhile.
struct ViewerFigures {
  int asked = 0;
  int answered = 0;
  double slowest_ms = 0;
  int keys_asked = 0;
  int keys_taken = 0;
  int streams_asked = 0;
  int streams_opened = 0;
};

struct PhaseFigures {
  double exchanges_per_s = 0;
  long most_rss_kib = 0;
  int most_descriptors = 0;
  ViewerFigures viewer;
};

// Whether the view gives a viewer at 127.0.0.1 an event stream now.
bool EventStreamOpens(int port) {
  const int socket = Connect(port, "127.0.0.1");
  if (socket < 0) return false;
  bool opened = false;
  if (SendText(socket, "GET /events HTTP/1.1\r\n" + HostLine(port) + "\r\n")) {
    std::string head;
    char buffer[512];
    for (int tries = 0; tries < 25 && head.find("\r\n") == std::string::npos; ++tries) {
      const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
      if (got > 0) head.append(buffer, static_cast<std::size_t>(got));
      if (got == 0) break;
    }
    opened = head.rfind("HTTP/1.1 200", 0) == 0;
  }
  close(socket);
  return opened;
}

void WatchAsAViewer(int port, const Phase& phase, const std::atomic<bool>& going, ViewerFigures& figures) {
  const bool token_holder = phase.token_holder;
  while (going) {
    if (phase.events_viewer) {
      ++figures.streams_asked;
      if (EventStreamOpens(port)) ++figures.streams_opened;
    }
    const auto asked = Clock::now();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    ++figures.asked;
    if (auto answer = client.Get("/status.json"); answer && answer->status == 200) {
      ++figures.answered;
      figures.slowest_ms =
          std::max(figures.slowest_ms, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    if (token_holder) {
      ++figures.keys_asked;
      // A key that changes nothing on the main screen.
      if (auto answer = client.Post("/keys", {{"Authorization", std::string("Bearer ") + kToken}}, "Right\n",
                                    "text/plain");
          answer && answer->status == 202)
        ++figures.keys_taken;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

PhaseFigures RunPhase(const Phase& phase, int port, pid_t console, const std::string& trace, int seconds) {
  PhaseFigures figures;
  std::atomic<bool> going{true};
  std::unique_ptr<Attack> attack = phase.attack ? phase.attack() : nullptr;
  std::thread attacker;
  if (attack) attacker = std::thread([&] { attack->Run(port, going); });
  std::thread viewer([&] { WatchAsAViewer(port, phase, going, figures.viewer); });
  const long first = bench::ExchangesSoFar(trace);
  const auto started = Clock::now();
  while (Clock::now() - started < std::chrono::seconds(seconds)) {
    figures.most_rss_kib = std::max(figures.most_rss_kib, bench::ResidentKilobytes(console));
    figures.most_descriptors = std::max(figures.most_descriptors, bench::OpenDescriptors(console));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double wall_s = std::chrono::duration<double>(Clock::now() - started).count();
  figures.exchanges_per_s = (bench::ExchangesSoFar(trace) - first) / wall_s;
  going = false;
  if (attacker.joinable()) attacker.join();
  viewer.join();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> seconds_argument = bench::SecondsArgument(argc, argv, kDefaultSeconds);
  if (!seconds_argument) return 2;
  const int seconds = *seconds_argument;
  // The attacker opens far more connections than the usual 1024 files.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const std::string work = bench::MakeWorkDirectory("zelo-attack");
  if (work.empty()) return 1;
  if (!bench::PrepareRunningProgram(work + "/root/vxwork")) return 1;

  const std::string link = work + "/ttyUNIT";
  const std::string trace = work + "/trace.txt";
  const pid_t simulator = bench::StartPacedUnit(work);
  if (simulator < 0) return 1;
  const int port = test_support::FreeLoopbackPort();
  const std::string keys = work + "/keys.txt";
  std::ofstream(keys) << "wait 3600000\n";
  // The plant's broker: a scripted one that acknowledges, until the broker
  // flood phase has it flood.
  test_support::FakeMqttBroker broker(test_support::FakeBrokerManner::Acknowledges);
  const std::vector<std::pair<std::string, std::string>> environment = {{"ZELO_ROOT", work + "/root"},
                                                          {"ZELO_DISPLAY", "headless"},
                                                          {"ZELO_KEYS", keys},
                                                          {"ZELO_COM1", link},
                                                          {"ZELO_SNAPSHOT", ""},
                                                          {"ZELO_REMOTE", "127.0.0.1:" + std::to_string(port)},
                                                          {"ZELO_REMOTE_TOKEN", kToken},
                                                          {"ZELO_MQTT", broker.Url()}};
  // The console keeps the usual limit of open files, as on a plant PC.
  const pid_t console = bench::Start({"/bin/sh", "-c", "ulimit -n 1024 && exec " ZELO_BINARY}, environment,
                                     work + "/console-output.txt");
  std::atomic<int> seconds_started{0};
  std::atomic<int> seconds_ended_at_once{0};
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));

  const std::string megabyte_of_chunks = [] {
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'k') + "\r\n";
    std::string text;
    while (text.size() < (1 << 20)) text += chunk;
    return text;
  }();
  const std::string header_lines = [] {
    std::string text;
    while (text.size() < (1 << 16)) text += "X-Filler: " + std::string(100, 'h') + "\r\n";
    return text;
  }();
  const std::vector<Phase> phases = {
      {"left alone", nullptr, true},
      {"idle connections", [] { return std::make_unique<IdleConnections>(); }},
      {"chunked bodies",
       [&] {
         return std::make_unique<EndlessSenders>(
             4, [](int p) { return "POST /keys HTTP/1.1\r\n" + HostLine(p) + "Transfer-Encoding: chunked\r\n\r\n"; },
             megabyte_of_chunks);
       }},
      {"endless headers",
       [&] {
         return std::make_unique<EndlessSenders>(
             4, [](int p) { return "GET /status.json HTTP/1.1\r\n" + HostLine(p); }, header_lines);
       }},
      {"ranges", [] { return std::make_unique<Ranges>(); }},
      {"slow clients", [] { return std::make_unique<SlowClients>(); }},
      {"wrong tokens", [] { return std::make_unique<WrongTokens>(); }, true},
      {"event streams", [] { return std::make_unique<HeldEventStreams>(); }, false, true},
      {"broker flood", [&] { return std::make_unique<BrokerFlood>(broker); }},
      {"second console",
       [&] {
         return std::make_unique<SecondConsoles>(environment, work + "/second-output.txt", seconds_started,
                                                 seconds_ended_at_once);
       }},
  };
  std::printf("Console in live production with the browser view attacked, %d s a phase\n", seconds);
  std::printf("  %-17s %10s %9s %9s %6s %17s %9s\n", "phase", "exchanges/s", "RSS MiB", "above", "files",
              "status.json", "beside");
  long idle_rss = 0;
  bool ok = true;
  for (const Phase& phase : phases) {
    const PhaseFigures f = RunPhase(phase, port, console, trace, seconds);
    if (idle_rss == 0) idle_rss = f.most_rss_kib;
    char keys_text[32] = "-";
    if (phase.token_holder)
      std::snprintf(keys_text, sizeof keys_text, "%d/%d", f.viewer.keys_taken, f.viewer.keys_asked);
    if (phase.events_viewer)
      std::snprintf(keys_text, sizeof keys_text, "%d/%d", f.viewer.streams_opened, f.viewer.streams_asked);
    if (std::string(phase.name) == "second console")
      std::snprintf(keys_text, sizeof keys_text, "%d/%d", seconds_ended_at_once.load(), seconds_started.load());
    std::printf("  %-17s %10.2f %9.1f %+9.1f %6d %6d/%-3d %5.0f ms %9s\n", phase.name, f.exchanges_per_s,
                f.most_rss_kib / 1024.0, (f.most_rss_kib - idle_rss) / 1024.0, f.most_descriptors,
                f.viewer.answered, f.viewer.asked, f.viewer.slowest_ms, keys_text);
    std::fflush(stdout);
    ok = ok && waitpid(console, nullptr, WNOHANG) == 0;
  }

  // The end while slow clients are in the middle of their requests.
  std::atomic<bool> going{true};
  SlowClients slow;
  std::thread slow_thread([&] { slow.Run(port, going); });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto asked_to_end = Clock::now();
  kill(console, SIGTERM);
  int status = 0;
  waitpid(console, &status, 0);
  const double ending_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked_to_end).count();
  going = false;
  slow_thread.join();
  std::printf("  ended (SIGTERM) beside 20 slow clients in %.0f ms, exit code %d; save.vxw %s\n", ending_ms,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              std::filesystem::exists(work + "/root/vxwork/save.vxw") ? "there" : "MISSING");
  kill(simulator, SIGTERM);
  waitpid(simulator, nullptr, 0);
  if (!ok) std::fprintf(stderr, "the console ended during the attacks:\n%s", bench::ReadText(work + "/console-output.txt").c_str());
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return ok ? 0 : 1;
}
