// The receive side of the serial link: one buffer for the current reply and
// the rule that ends a reply. The protocol has no length field and no end
// marker; a reply is over when the line has been silent for 21 ticks of the
// PC timer (18.2 a second, about 1.15 s), counted from the last byte or from
// the last reset.
#pragma once

#include <array>
#include <cstdint>

#include "link/link_statistics.h"
#include "link/protocol_constants.h"

namespace unit_link {

enum RxState : int16_t {
  RX_WAITING = 0,          // receiving, or waiting for the first byte
  RX_TIMEOUT = 1,          // silence with a count other than 133 or 134 (or none)
  // The UART's receiver-line-status interrupt. It was never enabled, so a
  // byte with a parity or framing error is stored like any other and a
  // spoiled reply is caught by its checksum; nothing here reports it either,
  // and the state and the `line` counter stay as the statistics show them.
  RX_LINE_ERROR = 2,
  RX_OVERFLOW = 3,         // a byte arrived with the buffer full; it was dropped
  RX_FULL_AT_TIMEOUT = 4,  // silence after exactly 134 bytes
  RX_ONE_SHORT = 5,        // silence after exactly 133 bytes
};

constexpr double kTickMs = 1000.0 / 18.2;
// One byte on the line: 11 bits (start, 8 data, parity, stop) at 19200 baud.
constexpr double kByteTimeMs = 11 * 1000.0 / 19200;
constexpr int kSilenceTicks = 20;        // countdown reload: the 21st tick ends a reply
constexpr int kSilenceTicksAtOpen = 1000;

class ReplyReceiver {
 public:
  explicit ReplyReceiver(LinkCounters& counters) : counters_(counters) {}

  // Right after the port is opened the first time-out is a long one.
  void Open(int64_t now_ms);
  // Empties the buffer for the next reply.
  void Reset(int64_t now_ms);
  // A byte from the line; stored whatever the state.
  void Receive(uint8_t byte, int64_t now_ms);
  // Ends a reply that is still coming as a silence would: a reply the
  // console has waited for long enough is a failed read.
  void GiveUp();
  // Applies the silence rule up to now (the timer ticks that have passed).
  void Tick(int64_t now_ms);

  RxState state() const { return state_; }
  int16_t count() const { return count_; }
  const uint8_t* buffer() const { return buffer_.data(); }
  // When the next timer tick that can end the reply falls.
  int64_t NextTickMs() const;

 private:
  LinkCounters& counters_;
  std::array<uint8_t, protocol::kReplyBufferSize> buffer_{};
  int16_t count_ = 0;
  RxState state_ = RX_WAITING;
  double silence_start_ms_ = 0;
  int countdown_ = kSilenceTicks;
};

}  // namespace unit_link
