// Byte timing at 19200 baud 8E1.
#include "line_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

// 8E1 sends a start bit, eight data bits, a parity bit and a stop bit, eleven in all: 11 / 19200 s
// is 572916.67 ns, kept as 572916.
TEST(SimLinePacing, AByteTakesElevenBitTimes) { EXPECT_EQ(kByteTimeNs, 572916); }

TEST(SimLinePacing, AReceivedFrameIsDueWhenItsLastByteCouldHaveArrived) {
  // A received byte is due one byte time after it starts, so nothing of a frame pushed at 1 ms is
  // due before 1 ms plus one byte time.
  PacedQueue received(kByteTimeNs, PacedQueue::Direction::receive);
  const std::vector<uint8_t> frame{0x31, 1, 0, 0, 0, 0, 0x32};
  received.push(frame, 1'000'000);
  EXPECT_EQ(received.take_due(1'000'000 + kByteTimeNs - 1).size(), 0u);
  // Six byte times after the push six bytes have arrived; the seventh follows one byte time later.
  EXPECT_EQ(received.take_due(1'000'000 + 6 * kByteTimeNs).size(), 6u);
  EXPECT_EQ(received.take_due(1'000'000 + 7 * kByteTimeNs), std::vector<uint8_t>{0x32});
  EXPECT_TRUE(received.empty());
}

TEST(SimLinePacing, BytesThatCameTooFastQueueBehindEachOther) {
  PacedQueue received(kByteTimeNs, PacedQueue::Direction::receive);
  received.push(std::vector<uint8_t>{1, 2}, 0);
  received.push(std::vector<uint8_t>{3}, 1);  // arrived before the line could carry it
  // A byte pushed while earlier bytes still occupy the line starts when they finish, so byte 3 is
  // due at 3 byte times rather than 1 ns plus one.
  EXPECT_EQ(received.take_due(2 * kByteTimeNs).size(), 2u);
  EXPECT_EQ(*received.next_due_ns(), 3 * kByteTimeNs);
}

TEST(SimLinePacing, RepliesGoOutOneByteTimeApart) {
  PacedQueue to_send(kByteTimeNs, PacedQueue::Direction::transmit);
  to_send.push(std::vector<uint8_t>(134, 0x32), 0);
  // Transmitted bytes are due when they start: the first at once, the 134th at 133 byte times.
  EXPECT_EQ(to_send.peek_due(0).size(), 1u);
  EXPECT_EQ(to_send.peek_due(133 * kByteTimeNs - 1).size(), 133u);
  EXPECT_EQ(to_send.peek_due(133 * kByteTimeNs).size(), 134u);
}

TEST(SimLinePacing, WithoutPacingEverythingIsDueAtOnce) {
  // A byte time of 0 turns pacing off: every byte is due at the push time and nothing is left to
  // wait for.
  PacedQueue to_send(0, PacedQueue::Direction::transmit);
  to_send.push(std::vector<uint8_t>(134, 0x32), 5);
  EXPECT_EQ(to_send.take_due(5).size(), 134u);
  EXPECT_FALSE(to_send.next_due_ns().has_value());
}

}  // namespace
}  // namespace sim
