// Keys from the browser on their way to the keyboard reader. The server's
// threads put a request's keys in, all or none; the console's thread takes
// them one at a time, as it asks for keys. Room for a request's worth and
// more, so a second request may follow before the first is played; beyond
// it a request waits for the console (the browser is told to send later).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace remote {

class RemoteKeyQueue {
 public:
  explicit RemoteKeyQueue(std::size_t capacity) : capacity_(capacity) {}

  // Any thread: all the keys, or none when they would not fit.
  bool Enter(const std::vector<int16_t>& codes);
  // Console thread.
  bool KeyWaiting() const;
  int16_t Next() const;  // the key Take would give; 0 when none waits
  int16_t Take();  // 0 when none waits
  std::size_t Clear();  // drops every key waiting; how many

 private:
  std::size_t capacity_ = 0;
  mutable std::mutex mutex_;
  std::deque<int16_t> codes_;
};

}  // namespace remote
