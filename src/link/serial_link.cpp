#include "link/serial_link.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/error_stop.h"
#include "formats/switches.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial_port.h"

namespace unit_link {
namespace {

std::unique_ptr<platform::SerialPort> port;
ReplyReceiver receiver(link_counters);
bool exit_registered = false;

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

// Drops whatever the unit still sends, until the line has been quiet for
// kLineQuietMs or kLineQuietLimitMs have passed.
void DiscardUntilLineQuiet() {
  const int64_t start = platform::MonotonicMs();
  int64_t last_byte = start;
  uint8_t scratch[256];
  for (;;) {
    while (port->ReadAvailable(scratch, sizeof scratch) > 0) last_byte = platform::MonotonicMs();
    const int64_t now = platform::MonotonicMs();
    const int64_t quiet_at = last_byte + kLineQuietMs;
    const int64_t limit_at = start + kLineQuietLimitMs;
    if (now >= quiet_at || now >= limit_at) return;
    platform::WaitForInput(static_cast<int>(std::min(quiet_at, limit_at) - now));
  }
}

// Tells the key wait when the link next needs a turn of the poll without a
// byte arriving: while a reply is awaited, the timer tick that may end it.
void WakeForNextTick() {
  if (receiver.state() == RX_WAITING) platform::WakeBy(receiver.NextTickMs());
}

}  // namespace

void SerialOpen() {
  if (port) SerialClose();
  const bool com2 = formats::switches.UseCom2 != 0;
  const std::string path = platform::SerialDevicePath(com2);
  std::string error;
  port = platform::SerialPort::Open(path, error);
  if (!port) platform::ErrorStop(std::string("Cannot open ") + (com2 ? "COM2" : "COM1") + " (" + path + "): " + error);
  receiver.Open(platform::MonotonicMs());
  platform::RegisterWaitDescriptor(port->descriptor());
  if (!exit_registered) {
    platform::RegisterExitFunction(SerialClose);
    exit_registered = true;
  }
}

void SerialClose() {
  if (!port) return;
  platform::UnregisterWaitDescriptor(port->descriptor());
  port.reset();
}

bool SerialIsOpen() { return port != nullptr; }

void ServiceSerial() {
  if (!port) return;
  const int64_t now = platform::MonotonicMs();
  const RxState state_before = receiver.state();
  bool bytes_taken = false;
  uint8_t chunk[256];
  for (std::size_t n = port->ReadAvailable(chunk, sizeof chunk); n > 0;
       n = port->ReadAvailable(chunk, sizeof chunk)) {
    for (std::size_t i = 0; i < n; ++i) receiver.Receive(chunk[i], now);
    bytes_taken = true;
  }
  receiver.Tick(now);
  // The poll acts on new bytes or a new receive state in the turn that sees
  // them, and may leave a follow-up to its next turn (polling again after an
  // acknowledgement, resending after a spoiled reply): that turn comes at once.
  if (bytes_taken || receiver.state() != state_before) platform::WakeBy(now);
  WakeForNextTick();
  // While the rest of a block reply is still on the line, the wait need not
  // wake for each byte: it looks again when the last one is due, rounded
  // down so that it never comes late for it.
  const int16_t count = receiver.count();
  const auto block = static_cast<int16_t>(protocol::kBlockFrameSize);
  if (receiver.state() == RX_WAITING && count > 0 && count < block) {
    const auto remaining_ms = static_cast<int64_t>((block - count) * kByteTimeMs);
    platform::QuietWaitDescriptorsUntil(now + remaining_ms);
  }
}

void WaitForSerial(int max_ms) {
  if (!port) return;
  const int64_t until_tick = receiver.NextTickMs() - platform::MonotonicMs();
  platform::WaitForInput(static_cast<int>(std::clamp<int64_t>(until_tick, 0, max_ms)));
}

void SerialResetReceiver() {
  // Bytes that reached the port before the reset belong to the old reply.
  ServiceSerial();
  const int64_t now = platform::MonotonicMs();
  receiver.Reset(now);
  platform::QuietWaitDescriptorsUntil(now);  // the next reply is watched for from its first byte
  // A frame goes out: what the poll has to do after it (a command that is
  // never answered) falls to its next turn, which comes at once.
  platform::WakeBy(now);
  WakeForNextTick();
}

void SerialGiveUpReply() { receiver.GiveUp(); }

int16_t SerialReceivedCount() { return receiver.count(); }
RxState SerialRxState() { return receiver.state(); }
const uint8_t* SerialReceiveBuffer() { return receiver.buffer(); }

void SerialSendBytes(std::span<const uint8_t> bytes) {
  if (port) port->Write(bytes);
}

void SerialResync() {
  if (!port) return;
  port->Drain();
  port->SetOddParity(true);
  const uint8_t resync = protocol::kResyncByte;
  port->Write({&resync, 1});
  port->Drain();
  platform::WaitForInput(0);
  const int64_t until = platform::MonotonicMs() + 10;
  while (platform::MonotonicMs() < until) platform::WaitForInput(static_cast<int>(until - platform::MonotonicMs()));
  port->SetOddParity(false);
  DiscardUntilLineQuiet();
}

}  // namespace unit_link
