/*
 * A FIFO of key codes behind one mutex: Enter appends a request whole or not at all, and the other
 * methods read or drain it from the front.
 */
#include "remote/remote_key_queue.h"

namespace remote {

bool RemoteKeyQueue::Enter(const std::vector<int16_t>& codes) {
  std::lock_guard lock(mutex_);
  // Testing the size before inserting keeps a request whole: with capacity 10 and 8 codes waiting,
  // a 3-code request is refused rather than split.
  if (codes_.size() + codes.size() > capacity_) return false;
  codes_.insert(codes_.end(), codes.begin(), codes.end());
  return true;
}

bool RemoteKeyQueue::KeyWaiting() const {
  std::lock_guard lock(mutex_);
  return !codes_.empty();
}

int16_t RemoteKeyQueue::Next() const {
  std::lock_guard lock(mutex_);
  return codes_.empty() ? 0 : codes_.front();
}

std::size_t RemoteKeyQueue::Clear() {
  std::lock_guard lock(mutex_);
  const std::size_t dropped = codes_.size();
  codes_.clear();
  return dropped;
}

int16_t RemoteKeyQueue::Take() {
  std::lock_guard lock(mutex_);
  if (codes_.empty()) return 0;
  const int16_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace remote
