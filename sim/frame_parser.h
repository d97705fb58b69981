// Cuts the bytes arriving from the console into frames.
//
// A frame starts with '1' (command, 7 bytes) or '2' (block, 134 bytes). Bytes
// before a start byte - the console's resynchronisation byte 'x', line noise -
// are skipped. A candidate whose checksum is wrong is not a frame: its start
// byte is skipped and the search goes on from the byte after it, so that a
// real frame hidden behind a stray '1' or '2' is still found. A partial frame
// that gets no new byte for longer than the stall limit is given up in the
// same way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

enum class FrameKind { command, block, skipped };

struct RawFrame {
  FrameKind kind = FrameKind::skipped;
  std::vector<uint8_t> bytes;  // the whole frame, or a run of skipped bytes
};

class FrameParser {
 public:
  static constexpr int64_t kStallLimitMs = 100;

  // Takes bytes received at now_ms and appends what they complete.
  void feed(std::span<const uint8_t> bytes, int64_t now_ms, std::vector<RawFrame>& out);

  // Gives up a partial frame that has stalled; call when the deadline passes.
  void expire(int64_t now_ms, std::vector<RawFrame>& out);

  // When a partial frame is waiting: the time at which it counts as stalled.
  std::optional<int64_t> stall_deadline_ms() const;

  std::size_t pending_size() const { return pending_.size(); }

 private:
  void scan(bool give_up_partial, std::vector<RawFrame>& out);
  void skip_first();
  void flush_skipped(std::vector<RawFrame>& out);

  std::vector<uint8_t> pending_{};
  std::vector<uint8_t> skipped_{};
  int64_t last_byte_ms_ = 0;
};

}  // namespace sim
