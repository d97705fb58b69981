/*
 * Starts and stops child processes for tests: the simulated weighing unit, the console and any
 * other program, each through Spawn. Spawn forks, puts the child in a process group of its own,
 * points stdin at /dev/null and stdout and stderr at files, then execs, so kill(-pid) later
 * reaches the program and whatever it started. WaitForExit polls and reaps, and kills the group at
 * its deadline. StillRunning and StopProcessGroup use waitid with WNOWAIT to look without reaping.
 * Simulator reads its link from a ready line on stdout and follows its trace file to confirm each
 * control line.
 */
#include "support/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/test_support.h"

namespace test_support {
namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            const std::string& stdout_path, const std::string& stderr_path,
            const std::string& working_directory = "") {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child leads a new group whose id is its own pid, so signals sent to that group never
    // reach the test process.
    setpgid(0, 0);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // No terminal to wait on: a program's prompt must never hang a test.
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With equal paths one descriptor serves both streams; two separate O_TRUNC opens would each
    // keep their own offset and overwrite each other's output.
    int err = stderr_path == stdout_path ? out : open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH when the name has no slash and returns only on failure. _exit(127) then
    // ends the child without running the test process's atexit handlers, and the parent sees 127
    // as an ordinary exit code.
    execvp(args[0], args.data());
    _exit(127);
  }
  // Also set here, so that the group exists before anyone signals it.
  setpgid(pid, pid);
  return pid;
}

}  // namespace

int WaitForExit(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // WNOHANG with a 5 ms sleep, rather than a blocking wait, lets the loop check the deadline.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by a signal reports 128 plus the signal number: SIGTERM (15) gives 143 and
      // SIGKILL (9) gives 137.
      return 128 + WTERMSIG(status);
    }
    if (done < 0) return -1;  // not a child of ours, or already reaped
    if (std::chrono::steady_clock::now() > deadline) {
      // The group is killed first, for children the program started, then the pid itself. The
      // blocking waitpid reaps it, so no zombie is left behind.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// A child of ours that has not been reaped yet (running, or ended and not
// waited for). While its leader is unreaped, a process group id cannot be
// given to anyone else, so signalling the group is safe.
bool Unreaped(pid_t pid, bool& ended) {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable, so WaitForExit can still read its status. An error means
  // the pid is not an unreaped child of ours. Because info was zeroed, si_pid stays 0 while the
  // child has not ended.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  ended = info.si_pid != 0;
  return true;
}

}  // namespace

bool StillRunning(pid_t pid) {
  bool ended = false;
  return Unreaped(pid, ended) && !ended;
}

void StopProcessGroup(pid_t pid, int grace_ms) {
  bool ended = false;
  // For a pid of 0 or below, kill(-pid) would not name the child's group, and for a reaped pid the
  // group id could already belong to another process, so both cases return without signalling.
  if (pid <= 0 || !Unreaped(pid, ended)) return;
  if (!ended) {
    kill(-pid, SIGTERM);
    WaitUntil(grace_ms, [pid] { return !StillRunning(pid); });
  }
  // Whatever else of the group is left (children the leader started).
  kill(-pid, SIGKILL);
  // This reaps the leader so no zombie remains. Its status is dropped, so a later WaitForExit on
  // this pid returns -1.
  WaitForExit(pid, 10000);
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    // An empty PATH entry counts as the current directory. X_OK needs the execute bit, so a file
    // that merely exists does not count.
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& environment,
                   const std::string& stdout_path, const std::string& stderr_path,
                   const std::string& working_directory) {
  return Spawn(argv, environment, stdout_path, stderr_path, working_directory);
}

bool WaitUntil(int timeout_ms, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The condition is tested once more after the deadline, so a timeout of 0 still tests it once
  // and a condition that turns true at the last moment is not missed.
  return condition();
}

Simulator::Simulator(const std::string& directory, const std::vector<std::string>& extra_options)
    : directory_(directory),
      link_(directory + "/ttyUNIT"),
      trace_(directory + "/sim-trace.txt"),
      control_(directory + "/sim-control"),
      stderr_path_(directory + "/sim-stderr.txt") {
  // A unit reached over TCP (--tcp-listen) has no pseudo-terminal; its
  // address comes on the ready line.
  const bool over_tcp = std::find(extra_options.begin(), extra_options.end(), "--tcp-listen") != extra_options.end();
  std::vector<std::string> argv = {ZELO_SIM_BINARY, "--trace", trace_, "--control", control_};
  if (!over_tcp) argv.insert(argv.end(), {"--link", link_});
  argv.insert(argv.end(), extra_options.begin(), extra_options.end());
  const std::string stdout_path = directory + "/sim-stdout.txt";
  pid_ = Spawn(argv, {}, stdout_path, stderr_path_);
  constexpr std::string_view kReady = "weighunit-sim ready ";
  // The wait is for the newline, so a half-written ready line is never parsed.
  if (!WaitUntil(10000, [&] { return ReadFileText(stdout_path).find('\n') != std::string::npos; }))
    throw std::runtime_error("the simulator did not start: " + ReadFileText(stderr_path_));
  const std::string ready = ReadFileText(stdout_path);
  if (ready.rfind(kReady, 0) != 0) throw std::runtime_error("the simulator did not start: " + ready);
  // kReady is 20 characters long, so for "weighunit-sim ready X\n" link_ becomes X. This replaces
  // the default link path: the pseudo-terminal's name, or the address when the unit runs over TCP.
  link_ = ready.substr(kReady.size(), ready.find('\n') - kReady.size());
}

Simulator::~Simulator() { Stop(); }

std::string Simulator::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a paused simulator takes the SIGTERM only once it runs
    WaitForExit(pid_, 10000);
    // With pid_ at -1, a second Stop, including the destructor's, only rereads stderr.
    pid_ = -1;
  }
  return ReadFileText(stderr_path_);
}

void Simulator::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void Simulator::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

std::string Simulator::Trace() const { return ReadFileText(trace_); }

std::vector<std::string> Simulator::TraceLines(const std::string& prefix) const {
  // The trace only grows: read what was added since the last look.
  std::ifstream in(trace_, std::ios::binary);
  in.seekg(trace_offset_);
  // If the trace file does not exist yet, the stream fails, nothing is added and the offset stays
  // put.
  std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  trace_offset_ += static_cast<long>(added.size());
  // A read may end in the middle of a line. The unfinished tail waits in trace_partial_ until a
  // later read brings its newline, so no line is ever split.
  trace_partial_ += added;
  std::size_t start = 0;
  for (std::size_t end = trace_partial_.find('\n'); end != std::string::npos;
       end = trace_partial_.find('\n', start)) {
    trace_lines_.push_back(trace_partial_.substr(start, end - start));
    start = end + 1;
  }
  trace_partial_.erase(0, start);
  std::vector<std::string> lines;
  // The filter runs over every line seen since construction, not only the new ones, so the count
  // for a prefix never drops between calls.
  for (const std::string& line : trace_lines_)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

bool Simulator::WaitForTrace(const std::string& prefix, int timeout_ms) const {
  return WaitUntil(timeout_ms, [&] { return !TraceLines(prefix).empty(); });
}

void Simulator::Control(const std::string& line) {
  // Counting matches before writing means that sending the same line a second time still waits for
  // a new echo: with one earlier match, the wait needs two.
  const std::size_t before = TraceLines("CONTROL " + line).size();
  {
    // The inner scope closes the stream, which flushes the line into the FIFO before the wait
    // begins.
    std::ofstream fifo(control_);
    fifo << line << "\n";
  }
  if (!WaitUntil(10000, [&] { return TraceLines("CONTROL " + line).size() > before; }))
    throw std::runtime_error("the simulator did not take the control line: " + line);
}

pid_t StartConsole(const std::map<std::string, std::string>& environment,
                   const std::vector<std::string>& arguments, const std::string& output_path) {
  std::map<std::string, std::string> env = environment;
  // emplace does not overwrite an existing key, so a ZELO_DISPLAY given by the caller takes
  // precedence over headless.
  env.emplace("ZELO_DISPLAY", "headless");
  std::vector<std::string> argv = {ZELO_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Spawn(argv, env, output_path, output_path);
}

ConsoleRun RunConsole(const std::map<std::string, std::string>& environment,
                      const std::vector<std::string>& arguments, int timeout_ms) {
  char pattern[] = "/tmp/zelo-console-output-XXXXXX";
  // mkstemp replaces the XXXXXX with a unique name and creates the file. Only the name is needed,
  // so the descriptor is closed and the child reopens the file with O_TRUNC.
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  const std::string output_path = pattern;
  const pid_t pid = StartConsole(environment, arguments, output_path);
  ConsoleRun run;
  run.exit_code = WaitForExit(pid, timeout_ms);
  run.output = ReadFileText(output_path);
  // On a time-out exit_code is -1, but output still holds everything printed up to the kill.
  unlink(output_path.c_str());
  return run;
}

}  // namespace test_support
