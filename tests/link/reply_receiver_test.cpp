/*
 * Checks how the reply receiver ends a reply after a silence and judges it by its byte count, and
 * which link counters it raises. Receiving resets the receiver, then feeds bytes one millisecond
 * apart and ticks it in 10 ms steps on a hand-moved clock.
 */
#include "link/reply_receiver.h"

#include <gtest/gtest.h>

namespace unit_link {
namespace {

// 21 ticks of the 18.2 Hz timer after the last byte.
constexpr int64_t kSilenceMs = 1154;

struct Receiving {
  LinkCounters counters;
  ReplyReceiver receiver{counters};
  int64_t now = 1000;

  // Feeds bytes 0, 1, 2 and so on, each one millisecond after the last, so a byte's value equals
  // its index.
  void Bytes(int count) {
    receiver.Reset(now);
    for (int i = 0; i < count; ++i) receiver.Receive(static_cast<uint8_t>(i), ++now);
  }
  void Silence(int64_t ms) {
    // Ticks every 10 ms, so the silence is rounded up to a multiple of 10 ms.
    for (int64_t t = 0; t < ms; t += 10) receiver.Tick(now += 10);
  }
};

TEST(ReplyReceiver, SilenceEndsAReplyByItsLength) {
  struct Case {
    int bytes;
    RxState state;
    int16_t time;
    int16_t min1;
  };
  // Only 133 bytes (counted in min1) and 134 bytes have states of their own. Zero, 7 and 135 bytes
  // all end as a timeout counted in time.
  const Case cases[] = {
      {0, RX_TIMEOUT, 1, 0},
      {7, RX_TIMEOUT, 1, 0},
      {133, RX_ONE_SHORT, 0, 1},
      {134, RX_FULL_AT_TIMEOUT, 0, 0},
      {135, RX_TIMEOUT, 1, 0},
  };
  for (const Case& c : cases) {
    Receiving r;
    r.Bytes(c.bytes);
    // 1134 ms of silence is still short of kSilenceMs, and the 40 ms that follow pass it.
    r.Silence(kSilenceMs - 20);
    EXPECT_EQ(r.receiver.state(), RX_WAITING) << c.bytes;
    r.Silence(40);
    EXPECT_EQ(r.receiver.state(), c.state) << c.bytes;
    EXPECT_EQ(r.counters.time, c.time) << c.bytes;
    EXPECT_EQ(r.counters.min1, c.min1) << c.bytes;
    // The state stays until the next reset; no more counting meanwhile.
    r.Silence(5000);
    EXPECT_EQ(r.receiver.state(), c.state);
    EXPECT_EQ(r.counters.time, c.time);
  }
}

// 136 bytes arrive, but only 135 are kept. The last kept byte is the one with value 134, and the
// 136th sets RX_OVERFLOW.
TEST(ReplyReceiver, TheByteAfterAFullBufferIsDropped) {
  Receiving r;
  r.Bytes(136);
  EXPECT_EQ(r.receiver.state(), RX_OVERFLOW);
  EXPECT_EQ(r.receiver.count(), 135);
  EXPECT_EQ(r.receiver.buffer()[134], 134);
}

// The silence allowed after Open is far longer than after a byte: 50000 ms still waits, 55100 ms
// times out. After Reset, a byte at 1000 ms restarts the count, so another 1000 ms still waits.
TEST(ReplyReceiver, SilenceCountsFromTheLastByteAndStartsLongAfterOpening) {
  Receiving r;
  r.receiver.Open(r.now);
  r.Silence(50000);
  EXPECT_EQ(r.receiver.state(), RX_WAITING);  // 1001 ticks after opening
  r.Silence(5100);
  EXPECT_EQ(r.receiver.state(), RX_TIMEOUT);

  r.receiver.Reset(r.now);
  r.Silence(1000);
  r.receiver.Receive(0x32, r.now);  // a byte restarts the countdown
  r.Silence(1000);
  EXPECT_EQ(r.receiver.state(), RX_WAITING);
}

}  // namespace
}  // namespace unit_link
