// The frame receiver fed byte by byte, as the serial driver feeds it: the
// input chooses every byte, the gaps between them, and when the console
// resets the receiver, gives a reply up or opens the port. After each step
// the silence rule is checked besides the sanitizers: a reply ends after 21
// silent ticks (1001 after opening) and not a millisecond earlier, its end
// state follows from its length, the buffer holds the bytes received since
// the reset, and the counters count each end once.
//
// Each step is one byte, sometimes with a second:
//   00xxxxxx B   byte B arrives x ms after the step before
//   01xxxxxx G   silence of (x * 256 + G) ms, then the clock is looked at
//   10xxxxxx     the receiver is reset for the next reply, x ms later
//   11xxxxxx     the reply is given up (x < 32) or the port opened again
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "link/reply_receiver.h"

namespace {

using unit_link::ReplyReceiver;
using unit_link::RxState;

void Check(bool holds) {
  if (!holds) std::abort();
}

// What the rule says the receiver must show.
struct Expected {
  int64_t silence_from_ms = 0;  // the last byte, reset or opening
  int window_ticks = unit_link::kSilenceTicksAtOpen + 1;
  std::vector<uint8_t> bytes;  // received since the reset
  unit_link::LinkCounters counters;

  double DeadlineMs() const { return static_cast<double>(silence_from_ms) + window_ticks * unit_link::kTickMs; }
};

RxState EndStateOf(std::size_t count) {
  if (count == protocol::kBlockFrameSize) return unit_link::RX_FULL_AT_TIMEOUT;
  if (count == protocol::kBlockFrameSize - 1) return unit_link::RX_ONE_SHORT;
  return unit_link::RX_TIMEOUT;
}

// The timer looked at: a waiting reply ends exactly when its silence is long
// enough, and the next tick is always still to come.
void TickAndCheck(ReplyReceiver& receiver, Expected& expected, int64_t now_ms) {
  const RxState before = receiver.state();
  receiver.Tick(now_ms);
  Check(receiver.NextTickMs() > now_ms);
  if (before != unit_link::RX_WAITING) {
    Check(receiver.state() == before);
    return;
  }
  const bool silent_long_enough = static_cast<double>(now_ms) >= expected.DeadlineMs();
  if (!silent_long_enough) {
    Check(receiver.state() == unit_link::RX_WAITING);
    return;
  }
  const RxState end = EndStateOf(expected.bytes.size());
  Check(receiver.state() == end);
  if (end == unit_link::RX_TIMEOUT) ++expected.counters.time;
  if (end == unit_link::RX_ONE_SHORT) ++expected.counters.min1;
}

void CheckBuffer(const ReplyReceiver& receiver, const Expected& expected, const unit_link::LinkCounters& counters) {
  const std::size_t stored = std::min(expected.bytes.size(), protocol::kReplyBufferSize);
  Check(receiver.count() == static_cast<int16_t>(stored));
  for (std::size_t i = 0; i < stored; ++i) Check(receiver.buffer()[i] == expected.bytes[i]);
  Check(counters.time == expected.counters.time && counters.min1 == expected.counters.min1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InputReader input(data, size);
  unit_link::LinkCounters counters;
  ReplyReceiver receiver(counters);
  Expected expected;
  int64_t now_ms = 1'000'000;
  receiver.Open(now_ms);
  expected.silence_from_ms = now_ms;

  while (!input.AtEnd()) {
    const uint8_t step = input.Byte();
    const int x = step & 0x3F;
    switch (step >> 6) {
      case 0: {
        now_ms += x;
        const uint8_t byte = input.Byte();
        const RxState before = receiver.state();
        receiver.Receive(byte, now_ms);
        expected.bytes.push_back(byte);
        expected.silence_from_ms = now_ms;
        expected.window_ticks = unit_link::kSilenceTicks + 1;
        if (expected.bytes.size() > protocol::kReplyBufferSize)
          Check(receiver.state() == unit_link::RX_OVERFLOW);
        else
          Check(receiver.state() == before);
        // The driver looks at the clock after every batch of bytes.
        TickAndCheck(receiver, expected, now_ms);
        break;
      }
      case 1:
        now_ms += x * 256 + input.Byte();
        TickAndCheck(receiver, expected, now_ms);
        break;
      case 2:
        now_ms += x;
        receiver.Reset(now_ms);
        expected.bytes.clear();
        expected.silence_from_ms = now_ms;
        expected.window_ticks = unit_link::kSilenceTicks + 1;
        Check(receiver.state() == unit_link::RX_WAITING);
        break;
      default:
        if (x < 32) {
          const RxState before = receiver.state();
          receiver.GiveUp();
          if (before == unit_link::RX_WAITING) {
            Check(receiver.state() == unit_link::RX_TIMEOUT);
            ++expected.counters.time;
          } else {
            Check(receiver.state() == before);
          }
        } else {
          receiver.Open(now_ms);
          expected.silence_from_ms = now_ms;
          expected.window_ticks = unit_link::kSilenceTicksAtOpen + 1;
        }
        break;
    }
    CheckBuffer(receiver, expected, counters);
  }
  return 0;
}
