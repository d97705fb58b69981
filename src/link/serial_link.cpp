#include "link/serial_link.h"

#include <algorithm>

namespace unit_link {
namespace {

// After a reply that was spoiled or never came whole, the unit may still be
// sending: the rest of a reply the console gave up on, noise behind a reply.
// A frame sent into that is answered behind those bytes, so its answer would
// be taken for a spoiled one in turn, and so on for as long as the console
// answers each failure at once. The resynchronisation therefore lets the line
// fall quiet first: kLineQuietMs without a byte (about 17 byte times; a
// sending unit leaves no gaps), but no longer than kLineQuietLimitMs, which a
// whole block with noise behind it takes well within (77 ms). A unit that
// trickles its bytes is not waited out: the poll's own limits deal with it.
constexpr int64_t kLineQuietMs = 10;
constexpr int64_t kLineQuietLimitMs = 250;
constexpr int64_t kResyncParityMs = 10;

}  // namespace

void SerialLink::Opened() { receiver_.Open(port_.NowMs()); }

// Drops whatever the unit still sends, until the line has been quiet for
// kLineQuietMs or kLineQuietLimitMs have passed.
void SerialLink::DiscardUntilLineQuiet() {
  const int64_t start = port_.NowMs();
  int64_t last_byte = start;
  uint8_t scratch[256];
  for (;;) {
    while (port_.ReadAvailable(scratch, sizeof scratch) > 0) last_byte = port_.NowMs();
    const int64_t now = port_.NowMs();
    const int64_t quiet_at = last_byte + kLineQuietMs;
    const int64_t limit_at = start + kLineQuietLimitMs;
    if (now >= quiet_at || now >= limit_at) return;
    port_.WaitForInput(static_cast<int>(std::min(quiet_at, limit_at) - now));
  }
}

// Tells the key wait when the link next needs a turn of the poll without a
// byte arriving: while a reply is awaited, the timer tick that may end it.
void SerialLink::WakeForNextTick() {
  if (receiver_.state() == RX_WAITING) port_.WakeBy(receiver_.NextTickMs());
}

void SerialLink::Service() {
  if (!port_.IsOpen()) return;
  const int64_t now = port_.NowMs();
  const RxState state_before = receiver_.state();
  bool bytes_taken = false;
  uint8_t chunk[256];
  for (std::size_t n = port_.ReadAvailable(chunk, sizeof chunk); n > 0;
       n = port_.ReadAvailable(chunk, sizeof chunk)) {
    for (std::size_t i = 0; i < n; ++i) receiver_.Receive(chunk[i], now);
    bytes_taken = true;
  }
  receiver_.Tick(now);
  // The poll acts on new bytes or a new receive state in the turn that sees
  // them, and may leave a follow-up to its next turn (polling again after an
  // acknowledgement, resending after a spoiled reply): that turn comes at once.
  if (bytes_taken || receiver_.state() != state_before) port_.WakeBy(now);
  WakeForNextTick();
  // While the rest of a block reply is still on the line, the wait need not
  // wake for each byte: it looks again when the last one is due, rounded
  // down so that it never comes late for it.
  const int16_t count = receiver_.count();
  const auto block = static_cast<int16_t>(protocol::kBlockFrameSize);
  if (receiver_.state() == RX_WAITING && count > 0 && count < block) {
    const auto remaining_ms = static_cast<int64_t>((block - count) * kByteTimeMs);
    port_.QuietUntil(now + remaining_ms);
  }
}

void SerialLink::WaitForInput(int max_ms) {
  if (!port_.IsOpen()) return;
  const int64_t until_tick = receiver_.NextTickMs() - port_.NowMs();
  port_.WaitForInput(static_cast<int>(std::clamp<int64_t>(until_tick, 0, max_ms)));
}

void SerialLink::ResetReceiver() {
  // Bytes that reached the port before the reset belong to the old reply.
  Service();
  const int64_t now = port_.NowMs();
  receiver_.Reset(now);
  port_.QuietUntil(now);  // the next reply is watched for from its first byte
  // A frame goes out: what the poll has to do after it (a command that is
  // never answered) falls to its next turn, which comes at once.
  port_.WakeBy(now);
  WakeForNextTick();
}

void SerialLink::SendBytes(std::span<const uint8_t> bytes) {
  if (port_.IsOpen()) port_.Write(bytes);
}

void SerialLink::Resync() {
  if (!port_.IsOpen()) return;
  port_.Drain();
  port_.SetOddParity(true);
  const uint8_t resync = protocol::kResyncByte;
  port_.Write({&resync, 1});
  port_.Drain();
  port_.WaitForInput(0);
  const int64_t until = port_.NowMs() + kResyncParityMs;
  while (port_.NowMs() < until) port_.WaitForInput(static_cast<int>(until - port_.NowMs()));
  port_.SetOddParity(false);
  DiscardUntilLineQuiet();
}

}  // namespace unit_link
