// Watches the directories of drive C for the console's writes as they
// happen (inotify): a temporary file made beside a file, renamed over it, or
// a file changed in place. The kill loop times its kills by these.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kill_loop {

using Clock = std::chrono::steady_clock;

struct WriteEvent {
  enum class Kind { TemporaryMade, Replaced, ChangedInPlace };
  Kind kind = Kind::TemporaryMade;
  std::string file;  // the target, relative to the root ("vxwork/save.vxw")
  Clock::time_point when;
};

class WriteWatch {
 public:
  // The directories are given relative to the root; all must exist.
  WriteWatch(const std::string& root, const std::vector<std::string>& directories);
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // The next event, waiting until the deadline at most.
  std::optional<WriteEvent> Next(Clock::time_point deadline);
  // Forgets whatever has happened so far.
  void Drain();

 private:
  bool ReadMore(int timeout_ms);
  int fd_ = -1;
  std::vector<std::pair<int, std::string>> watches_;  // watch descriptor, directory
  std::vector<WriteEvent> pending_;
};

}  // namespace kill_loop
