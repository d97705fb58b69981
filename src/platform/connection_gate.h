// Internal to the platform layer: how many connections the browser view
// holds, in all and from each address. Every connection holds a file
// descriptor and, once served, a thread; a stranger who opens hundreds must
// not take the descriptors the console needs for its own files, nor the
// threads the other viewers need.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace platform {

// Connections being served from each address. Pure bookkeeping, guarded.
class AddressCounts {
 public:
  explicit AddressCounts(int most_per_address) : most_per_address_(most_per_address) {}
  // False (and nothing counted) when the address has its share already
  // (`most` when given, else the share of every address).
  bool Enter(const std::string& address, int most = -1);
  void Leave(const std::string& address);

 private:
  std::mutex mutex_;
  const int most_per_address_;
  std::map<std::string, int> counts_;
};

// The server's threads and the connections waiting for one, together never
// more than `most_connections`. A connection beyond that is not queued: its
// task runs at once on the accepting thread with TurnedAway() true, so that
// it is answered "busy" and closed there and then.
class BoundedTaskQueue final : public httplib::TaskQueue {
 public:
  BoundedTaskQueue(std::size_t threads, std::size_t most_connections);
  ~BoundedTaskQueue() override;

  void enqueue(std::function<void()> task) override;
  // Connections still waiting are turned away; the threads end when their
  // connections do.
  void shutdown() override;

  // On the thread running a task: whether it was turned away, and when it
  // was handed in (monotonic ms): a connection's time runs from its accept,
  // not from when a thread was free for it.
  static bool TurnedAway();
  static int64_t HandedInMs();

 private:
  struct Task {
    std::function<void()> run;
    int64_t handed_in_ms = 0;
  };

  void Work();
  static void Run(const Task& task, bool turned_away);

  const std::size_t most_connections_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Task> waiting_;
  std::size_t busy_ = 0;
  bool shutting_down_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform
