// What the benchmark programs share: starting the console and the simulator
// as child processes and reading their output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts a program with its output in a file; the environment given is
// added to ours.
inline pid_t Start(const std::vector<std::string>& argv,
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
inline bool WaitForReady(const std::string& output_path, pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (ReadText(output_path).find("ready") != std::string::npos) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The one optional argument of a benchmark that runs for a while: SECONDS,
// a whole number above 0. nullopt (after the usage) when it is something
// else.
inline std::optional<int> SecondsArgument(int argc, char** argv, int default_seconds) {
  if (argc > 2 || (argc == 2 && std::atoi(argv[1]) <= 0)) {
    std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
    return std::nullopt;
  }
  return argc == 2 ? std::atoi(argv[1]) : default_seconds;
}

// A fresh directory under the system's temporary directory, named after the
// prefix; empty (after the reason) when it cannot be made.
inline std::string MakeWorkDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return {};
  }
  return pattern;
}

// What a process's threads have used so far: time on a processor (from
// /proc/PID/task/*/schedstat, in nanoseconds) and wake-ups (voluntary
// context switches).
struct CpuSample {
  std::chrono::steady_clock::time_point when;
  double cpu_ns = 0;
  double wake_ups = 0;
};

inline CpuSample TakeCpuSample(pid_t pid) {
  CpuSample sample;
  sample.when = std::chrono::steady_clock::now();
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double ns = 0;
    if (schedstat >> ns) sample.cpu_ns += ns;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sample.wake_ups += std::atof(line.c_str() + 24);
    }
  }
  return sample;
}

// Percent of one core used between two samples.
inline double CpuPercent(const CpuSample& first, const CpuSample& last) {
  const double wall_s = std::chrono::duration<double>(last.when - first.when).count();
  return wall_s > 0 ? 100.0 * (last.cpu_ns - first.cpu_ns) / 1e9 / wall_s : 0;
}

}  // namespace bench
