// Byte timing of a real line. At 19200 baud with a start bit, 8 data bits,
// even parity and a stop bit a byte takes 11 bits, about 0.573 ms. With
// --baud-pace the unit does not act on a byte before it could have arrived at
// that rate, and sends its replies one byte at a time at that rate; without
// it every byte is due at once.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

constexpr int64_t kByteTimeNs = 11 * 1'000'000'000LL / 19200;

class PacedQueue {
 public:
  enum class Direction { receive, transmit };

  // byte_time_ns 0 means no pacing.
  PacedQueue(int64_t byte_time_ns, Direction direction)
      : byte_time_ns_(byte_time_ns), direction_(direction) {}

  // Bytes that appeared (receive) or are to go out (transmit) at now_ns.
  void push(std::span<const uint8_t> bytes, int64_t now_ns);
  // The bytes whose time has come, oldest first, left in the queue.
  std::vector<uint8_t> peek_due(int64_t now_ns) const;
  void drop_front(std::size_t count);
  std::vector<uint8_t> take_due(int64_t now_ns);

  std::optional<int64_t> next_due_ns() const;
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  struct TimedByte {
    uint8_t value = 0;
    int64_t due_ns = 0;
  };

  int64_t byte_time_ns_ = 0;
  Direction direction_ = Direction::receive;
  int64_t line_free_ns_ = 0;
  std::deque<TimedByte> bytes_{};
};

}  // namespace sim
