#include "line_pacing.h"

#include <algorithm>

namespace sim {

void PacedQueue::push(std::span<const uint8_t> bytes, int64_t now_ns) {
  for (const uint8_t byte : bytes) {
    int64_t due_ns = now_ns;
    if (byte_time_ns_ > 0) {
      // A received byte is there once its last bit has arrived; a byte
      // to send may start as soon as the line is free.
      const int64_t start_ns = std::max(line_free_ns_, now_ns);
      line_free_ns_ = start_ns + byte_time_ns_;
      due_ns = direction_ == Direction::receive ? line_free_ns_ : start_ns;
    }
    bytes_.push_back(TimedByte{byte, due_ns});
  }
}

std::vector<uint8_t> PacedQueue::peek_due(int64_t now_ns) const {
  std::vector<uint8_t> due;
  for (const TimedByte& byte : bytes_) {
    if (byte.due_ns > now_ns) break;
    due.push_back(byte.value);
  }
  return due;
}

void PacedQueue::drop_front(std::size_t count) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}

std::vector<uint8_t> PacedQueue::take_due(int64_t now_ns) {
  std::vector<uint8_t> due = peek_due(now_ns);
  drop_front(due.size());
  return due;
}

std::optional<int64_t> PacedQueue::next_due_ns() const {
  if (bytes_.empty()) return std::nullopt;
  return bytes_.front().due_ns;
}

}  // namespace sim
