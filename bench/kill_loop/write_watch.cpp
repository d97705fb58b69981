/*
 * Turns inotify events on the root and the chosen subdirectories into a queue of write events,
 * each keyed by the file being written. ReadMore collects what the kernel has ready and classifies
 * it. Next hands events out in arrival order and waits for more up to a deadline. Drain discards
 * everything seen so far, so a caller drains before the step whose writes it wants to time.
 */
#include "kill_loop/write_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/files.h"

namespace kill_loop {

WriteWatch::WriteWatch(const std::string& root, const std::vector<std::string>& directories) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("inotify is not available");
  for (const std::string& directory : directories) {
    const std::string path = directory.empty() ? root : root + "/" + directory;
    // Covers creation, arrival by rename and modification of any entry in the directory.
    const int watch = inotify_add_watch(fd_, path.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    if (watch < 0) throw std::runtime_error("cannot watch " + path);
    // Stores the prefix that turns an event's name into a root-relative path.
    watches_.emplace_back(watch, directory.empty() ? "" : directory + "/");
  }
}

WriteWatch::~WriteWatch() { close(fd_); }

bool WriteWatch::ReadMore(int timeout_ms) {
  pollfd ready{fd_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  // inotify events have variable length; the buffer is aligned so each header can be read in
  // place.
  alignas(inotify_event) char buffer[16384];
  const ssize_t size = read(fd_, buffer, sizeof buffer);
  if (size <= 0) return false;
  // Every event from one read gets the same time stamp.
  const Clock::time_point now = Clock::now();
  for (ssize_t at = 0; at < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    // Each event is its header plus len bytes of name; an event with no name concerns the
    // directory itself and is skipped.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    if (event->len == 0) continue;
    std::string prefix;
    for (const auto& [watch, directory] : watches_)
      if (watch == event->wd) prefix = directory;
    const std::string name = event->name;
    const std::optional<std::string> target = platform::TargetOfTemporaryName(name);
    // A temporary that is made is reported under the file it will replace; other combinations,
    // such as a temporary's own renames or changes, are dropped.
    if ((event->mask & IN_CREATE) != 0 && target) {
      pending_.push_back({WriteEvent::Kind::TemporaryMade, prefix + *target, now});
    } else if ((event->mask & IN_MOVED_TO) != 0 && !target) {
      pending_.push_back({WriteEvent::Kind::Replaced, prefix + name, now});
    } else if ((event->mask & IN_MODIFY) != 0 && !target) {
      pending_.push_back({WriteEvent::Kind::ChangedInPlace, prefix + name, now});
    }
  }
  return true;
}

std::optional<WriteEvent> WriteWatch::Next(Clock::time_point deadline) {
  while (pending_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return std::nullopt;
    // Waits in steps of at most 51 ms so the deadline is rechecked; the added millisecond keeps a
    // zero remainder from becoming an instant poll.
    ReadMore(static_cast<int>(std::min<long long>(left, 50)) + 1);
  }
  WriteEvent event = pending_.front();
  pending_.erase(pending_.begin());
  return event;
}

void WriteWatch::Drain() {
  // Reads without waiting until nothing is ready, then empties the queue.
  while (ReadMore(0)) {
  }
  pending_.clear();
}

}  // namespace kill_loop
