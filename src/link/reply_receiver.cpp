/*
 * Collects one reply's bytes and decides when it has ended, by counting PC timer ticks of silence
 * from silence_start_ms_. Each byte or Reset restarts the countdown. Tick converts the elapsed
 * time into expiries and, if the receiver is still waiting, sets the ending state from the byte
 * count. GiveUp ends a reply early. Time-outs and one-short replies are added to the shared
 * counters.
 */
#include "link/reply_receiver.h"

#include <cmath>

namespace unit_link {

void ReplyReceiver::Open(int64_t now_ms) {
  silence_start_ms_ = static_cast<double>(now_ms);
  // The first silence lasts 1001 ticks, exactly 55 s.
  countdown_ = kSilenceTicksAtOpen;
}

void ReplyReceiver::Reset(int64_t now_ms) {
  count_ = 0;
  buffer_[0] = 0;
  state_ = RX_WAITING;
  silence_start_ms_ = static_cast<double>(now_ms);
  countdown_ = kSilenceTicks;
}

void ReplyReceiver::Receive(uint8_t byte, int64_t now_ms) {
  silence_start_ms_ = static_cast<double>(now_ms);
  countdown_ = kSilenceTicks;
  // At most 135 bytes are stored; any further byte sets RX_OVERFLOW and is dropped.
  if (count_ >= static_cast<int16_t>(protocol::kReplyBufferSize)) {
    state_ = RX_OVERFLOW;
    return;
  }
  buffer_[static_cast<std::size_t>(count_++)] = byte;
}

void ReplyReceiver::GiveUp() {
  if (state_ != RX_WAITING) return;
  state_ = RX_TIMEOUT;
  ++counters_.time;
}

int64_t ReplyReceiver::NextTickMs() const {
  // Example: start 0 and countdown 20 give ceil(21 × 54.945) = 1154 ms.
  return static_cast<int64_t>(std::ceil(silence_start_ms_ + (countdown_ + 1) * kTickMs));
}

void ReplyReceiver::Tick(int64_t now_ms) {
  // The timer fires once the countdown has run out; it then reloads and
  // fires again every 21 ticks, changing the state only while waiting.
  while (static_cast<double>(now_ms) >= silence_start_ms_ + (countdown_ + 1) * kTickMs) {
    // Whole periods are added rather than restarting at now, so later ticks stay on the timer's
    // grid, and the loop catches up when several ticks have passed.
    silence_start_ms_ += (countdown_ + 1) * kTickMs;
    countdown_ = kSilenceTicks;
    // Once the state has left RX_WAITING, later expiries only reload the timer.
    if (state_ != RX_WAITING) continue;
    if (count_ == static_cast<int16_t>(protocol::kBlockFrameSize)) {
      state_ = RX_FULL_AT_TIMEOUT;
    } else if (count_ == static_cast<int16_t>(protocol::kBlockFrameSize - 1)) {
      state_ = RX_ONE_SHORT;
      ++counters_.min1;
    } else {
      state_ = RX_TIMEOUT;
      ++counters_.time;
    }
  }
}

}  // namespace unit_link
