// Running the real programs from tests: the simulated weighing unit on a
// pseudo-terminal, and the console itself.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// weighunit-sim on a pseudo-terminal link in a directory of the test's (or
// on a TCP port, given --tcp-listen), with a trace and a control FIFO. Stopped (SIGTERM) when the object goes away.
class Simulator {
 public:
  Simulator(const std::string& directory, const std::vector<std::string>& extra_options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  const std::string& link() const { return link_; }
  const std::string& trace_path() const { return trace_; }
  std::string Trace() const;
  // Lines of the trace that start with the prefix ("RX 31 07", "TX A5").
  std::vector<std::string> TraceLines(const std::string& prefix) const;
  // Writes a control line and waits until the simulator has carried it out.
  void Control(const std::string& line);
  // Waits until the trace holds a line starting with the prefix (true), or
  // the time-out passes.
  bool WaitForTrace(const std::string& prefix, int timeout_ms = 10000) const;
  // Stops the simulator; returns what it printed on stderr.
  std::string Stop();
  // Holds the simulator's process (SIGSTOP) and lets it go on (SIGCONT): a
  // unit that stops answering while its line stays, and then answers again
  // (what the console sent meanwhile waits on the line). Control lines wait
  // for Resume.
  void Pause();
  void Resume();

 private:
  std::string directory_;
  std::string link_;
  std::string trace_;
  std::string control_;
  std::string stderr_path_;
  pid_t pid_ = -1;
  // The trace read so far: whole lines, and the start of an unfinished one.
  mutable std::vector<std::string> trace_lines_;
  mutable std::string trace_partial_;
  mutable long trace_offset_ = 0;
};

struct ConsoleRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

// Runs the console to its end with the environment added (ZELO_DISPLAY is
// headless unless given) and the arguments. Kills it after timeout_ms.
ConsoleRun RunConsole(const std::map<std::string, std::string>& environment,
                      const std::vector<std::string>& arguments = {}, int timeout_ms = 60000);

// Starts the console in the background; returns its process id.
pid_t StartConsole(const std::map<std::string, std::string>& environment,
                   const std::vector<std::string>& arguments, const std::string& output_path);

bool WaitUntil(int timeout_ms, const std::function<bool()>& condition);

// Any program (found on PATH when the name has no slash) in a process group
// of its own, with the environment added, stdout and stderr to the files
// given (the same path for both puts them together), started in the working
// directory when one is given. Returns its process id, which is also the id
// of its process group.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& environment,
                   const std::string& stdout_path, const std::string& stderr_path,
                   const std::string& working_directory = "");

// Waits for a process started here to end and reaps it: its exit code, or
// 128 + the signal that ended it. After timeout_ms its whole process group
// is killed and -1 is returned.
int WaitForExit(pid_t pid, int timeout_ms);

// Whether the process has not ended yet; does not reap it, so WaitForExit
// still gets its exit code.
bool StillRunning(pid_t pid);

// Ends a process group started here: SIGTERM, then SIGKILL for whatever is
// left after grace_ms, and reaps the leader. Harmless when it already ended.
void StopProcessGroup(pid_t pid, int grace_ms = 2000);

// Stops a process group started here when it goes away, whatever way a test
// leaves.
class ProcessGroupGuard {
 public:
  explicit ProcessGroupGuard(pid_t pid) : pid_(pid) {}
  ~ProcessGroupGuard() { StopProcessGroup(pid_); }
  ProcessGroupGuard(const ProcessGroupGuard&) = delete;
  ProcessGroupGuard& operator=(const ProcessGroupGuard&) = delete;

 private:
  pid_t pid_;
};

// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace test_support
