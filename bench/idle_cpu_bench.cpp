// How much processor time the console costs while it waits for a key: the
// real console, headless, on the main operation screen with a key script
// that only waits.
//
//   build/bench/idle_cpu_bench [SECONDS] [--simulator]
//
// Without --simulator the console runs with -n (no link). With it, the
// console runs against weighunit-sim on a pseudo-terminal, so the status poll
// keeps the line busy as it does beside a running machine.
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

namespace {

constexpr int kDefaultSeconds = 10;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts a program with its output in a file; the environment given is
// added to ours.
pid_t Start(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::string& output_path) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// The simulator prints one line when its link is ready.
bool WaitForReady(const std::string& output_path, pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (ReadText(output_path).find("ready") != std::string::npos) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
    simulator = Start({ZELO_SIM_BINARY, "--link", link}, {}, sim_output);
    if (!WaitForReady(sim_output, simulator)) {
      std::fprintf(stderr, "the simulator did not start:\n%s", ReadText(sim_output).c_str());
      if (simulator > 0) kill(simulator, SIGTERM);
      return 1;
    }
    environment.emplace_back("ZELO_COM1", link);
  } else {
    console_argv.push_back("-n");
  }

  const std::string console_output = work + "/console-output.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t console = Start(console_argv, environment, console_output);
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
              with_simulator ? "against weighunit-sim" : "-n, no link", seconds);
  std::printf("  wall time    %8.2f s\n", wall_s);
  std::printf("  user time    %8.3f s\n", user_s);
  std::printf("  system time  %8.3f s\n", system_s);
  std::printf("  CPU          %8.2f %% of one core (start-up included)\n", percent);
  std::printf("Target: under 2 %% of one core.\n");

  const std::string output = ReadText(console_output);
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
