/*
 * Implements per-address connection counting and the HTTP server's bounded task queue. enqueue
 * puts tasks in a deque served by a fixed pool of worker threads. Busy plus waiting tasks stay
 * below most_connections; anything beyond runs at once on the caller's thread, marked as turned
 * away. Thread-local values let the running task ask TurnedAway and HandedInMs without extra
 * parameters.
 */
#include "platform/connection_gate.h"

#include "platform/clock.h"

namespace platform {

namespace {
// Set per thread by Run, so each worker and the accepting thread see only the task they are
// running.
thread_local bool running_turned_away = false;
thread_local int64_t running_handed_in_ms = 0;
}  // namespace

bool AddressCounts::Enter(const std::string& address, int most) {
  std::lock_guard lock(mutex_);
  int& count = counts_[address];
  // A negative `most` falls back to the shared share. With most_per_address_ 4, Enter(a) compares
  // against 4, while Enter(a, 1) refuses a second connection.
  if (count >= (most >= 0 ? most : most_per_address_)) return false;
  ++count;
  return true;
}

void AddressCounts::Leave(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(address);
  if (found == counts_.end()) return;
  // No entry outlives its last connection: the map holds only addresses
  // being served.
  if (--found->second <= 0) counts_.erase(found);
}

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t most_connections)
    : most_connections_(most_connections) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

bool BoundedTaskQueue::TurnedAway() { return running_turned_away; }

int64_t BoundedTaskQueue::HandedInMs() { return running_handed_in_ms; }

void BoundedTaskQueue::Run(const Task& task, bool turned_away) {
  running_turned_away = turned_away;
  running_handed_in_ms = task.handed_in_ms;
  task.run();
  running_turned_away = false;
}

void BoundedTaskQueue::enqueue(std::function<void()> run) {
  Task task{std::move(run), MonotonicMs()};
  {
    std::lock_guard lock(mutex_);
    // Example with most_connections 8: 4 busy and 3 waiting gives 7, so the task is queued; with 4
    // waiting it runs here as turned away. After shutdown every new task runs here too.
    if (!shutting_down_ && busy_ + waiting_.size() < most_connections_) {
      waiting_.push_back(std::move(task));
      work_.notify_one();
      return;
    }
  }
  Run(task, true);
}

void BoundedTaskQueue::shutdown() {
  std::deque<Task> left;
  {
    std::lock_guard lock(mutex_);
    // A repeated call after the threads are joined returns at once, so the destructor after an
    // explicit shutdown does nothing.
    if (shutting_down_ && threads_.empty()) return;
    shutting_down_ = true;
    left.swap(waiting_);
  }
  work_.notify_all();
  // Tasks still queued run on this thread as turned away, so their connections are answered rather
  // than dropped, before the workers are joined.
  for (const Task& task : left) Run(task, true);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void BoundedTaskQueue::Work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return shutting_down_ || !waiting_.empty(); });
      // Only an empty queue ends a worker. Shutdown swaps the queue out, so workers finish their
      // current task and return.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
      ++busy_;
    }
    Run(task, false);
    std::lock_guard lock(mutex_);
    --busy_;
  }
}

}  // namespace platform
