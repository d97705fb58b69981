/*
 * Collects console bytes in pending_ and cuts them into frames from the front. scan moves each
 * byte that cannot start a frame, or a start byte whose full-length candidate fails its checksum,
 * into skipped_, and cuts each valid candidate out as a command or block RawFrame. Skipped bytes
 * go out as one skipped RawFrame ahead of the next frame and at the end of every scan, so the
 * output keeps arrival order. feed scans while keeping an incomplete frame; expire, once past
 * stall_deadline_ms, scans again and gives that frame up.
 */
#include "frame_parser.h"

#include "frames.h"
#include "link/protocol_constants.h"

namespace sim {

namespace {

std::size_t frame_size_for_start(uint8_t start) {
  if (start == protocol::kCommandStart) return protocol::kCommandFrameSize;
  if (start == protocol::kBlockStart) return protocol::kBlockFrameSize;
  return 0;
}

}  // namespace

void FrameParser::feed(std::span<const uint8_t> bytes, int64_t now_ms, std::vector<RawFrame>& out) {
  // Returning before the timestamp keeps an empty read from pushing the stall deadline later.
  if (bytes.empty()) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  last_byte_ms_ = now_ms;
  scan(false, out);
}

void FrameParser::expire(int64_t now_ms, std::vector<RawFrame>& out) {
  const auto deadline = stall_deadline_ms();
  // The test is strict: with the last byte at 1000 ms, expire at 1100 keeps the partial frame and
  // at 1101 gives it up.
  if (deadline && now_ms > *deadline) scan(true, out);
}

std::optional<int64_t> FrameParser::stall_deadline_ms() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + kStallLimitMs;
}

void FrameParser::scan(bool give_up_partial, std::vector<RawFrame>& out) {
  while (!pending_.empty()) {
    const std::size_t size = frame_size_for_start(pending_.front());
    if (size == 0) {
      skip_first();
      continue;
    }
    if (pending_.size() < size) {
      if (!give_up_partial) break;
      // Only the start byte is dropped, so a complete 7-byte command sitting behind a stray '2' is
      // still found in this same pass.
      skip_first();
      continue;
    }
    const std::span<const uint8_t> candidate(pending_.data(), size);
    const bool valid = size == protocol::kCommandFrameSize ? is_valid_command_frame(candidate)
                                                           : is_valid_block_frame(candidate);
    if (!valid) {
      skip_first();
      continue;
    }
    // Flushing first puts the skipped run ahead of the frame that followed it.
    flush_skipped(out);
    out.push_back(RawFrame{size == protocol::kCommandFrameSize ? FrameKind::command : FrameKind::block,
                           std::vector<uint8_t>(candidate.begin(), candidate.end())});
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
  }
  flush_skipped(out);
}

void FrameParser::skip_first() {
  skipped_.push_back(pending_.front());
  pending_.erase(pending_.begin());
}

void FrameParser::flush_skipped(std::vector<RawFrame>& out) {
  if (skipped_.empty()) return;
  out.push_back(RawFrame{FrameKind::skipped, std::move(skipped_)});
  // A moved-from vector is only valid, not surely empty, so it is cleared before it collects
  // again.
  skipped_.clear();
}

}  // namespace sim
