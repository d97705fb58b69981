// Internal to the platform layer: keys from the browser on their way to the
// keyboard reader. The server's threads put keys in; the console's thread
// takes them one at a time, as it asks for keys, and sleeps on the wake
// descriptor between turns, so a key from the network ends a wait at once.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

class RemoteKeyQueue {
 public:
  explicit RemoteKeyQueue(std::size_t capacity);
  ~RemoteKeyQueue();
  RemoteKeyQueue(const RemoteKeyQueue&) = delete;
  RemoteKeyQueue& operator=(const RemoteKeyQueue&) = delete;

  // Any thread: all the keys, or none when they would not fit.
  bool Enter(const std::vector<int16_t>& codes);
  // Console thread.
  bool KeyWaiting() const;
  int16_t Take();  // 0 when none waits
  // Readable after Enter until ClearWake; -1 when it could not be made (the
  // wait then finds keys on its next turn, within a second).
  int WakeDescriptor() const { return wake_fd_; }
  void ClearWake();

 private:
  std::size_t capacity_ = 0;
  mutable std::mutex mutex_;
  std::deque<int16_t> codes_;
  int wake_fd_ = -1;
};

}  // namespace platform
