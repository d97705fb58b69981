/*
 * Holds a bounded, mutex-guarded queue of key codes that any thread fills and the console thread
 * drains, with an eventfd counter that Enter raises and ClearWake empties.
 */
#include "platform/remote_key_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

RemoteKeyQueue::RemoteKeyQueue(std::size_t capacity)
    : capacity_(capacity), wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RemoteKeyQueue::~RemoteKeyQueue() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool RemoteKeyQueue::Enter(const std::vector<int16_t>& codes) {
  {
    std::lock_guard lock(mutex_);
    // Keeps all or nothing: with capacity 8 and 6 held, a batch of 3 is refused whole.
    if (codes_.size() + codes.size() > capacity_) return false;
    codes_.insert(codes_.end(), codes.begin(), codes.end());
  }
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    // Fails only when the counter is already huge: the wait wakes anyway.
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  }
  return true;
}

bool RemoteKeyQueue::KeyWaiting() const {
  std::lock_guard lock(mutex_);
  return !codes_.empty();
}

int16_t RemoteKeyQueue::Take() {
  std::lock_guard lock(mutex_);
  if (codes_.empty()) return 0;
  const int16_t code = codes_.front();
  codes_.pop_front();
  return code;
}

void RemoteKeyQueue::ClearWake() {
  if (wake_fd_ < 0) return;
  uint64_t count = 0;
  // One read returns and zeroes the whole count, however many Enters raised it; nonblocking, it
  // returns at once when already zero.
  [[maybe_unused]] const ssize_t read_bytes = read(wake_fd_, &count, sizeof count);
}

}  // namespace platform
