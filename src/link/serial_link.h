// The serial driver of the link: the one reply buffer with its receive
// states, and the link counters. The DOS console received under interrupt;
// here the driver takes up whatever bytes are waiting each time it is
// serviced (from the poll hook and from every wait for a reply), and applies
// the silence rule on the clock of its port.
#pragma once

#include <cstdint>
#include <span>

#include "link/link_port.h"
#include "link/link_statistics.h"
#include "link/reply_receiver.h"

namespace unit_link {

class SerialLink {
 public:
  explicit SerialLink(LinkPort& port) : port_(port) {}
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  LinkPort& port() { return port_; }
  bool IsOpen() const { return port_.IsOpen(); }
  // The port has just been opened: the first silence is a long one.
  void Opened();

  // Empties the reply buffer for the next reply (bytes already arrived are
  // dropped with it).
  void ResetReceiver();
  int16_t ReceivedCount() const { return receiver_.count(); }
  RxState ReceiveState() const { return receiver_.state(); }
  const uint8_t* ReceiveBuffer() const { return receiver_.buffer(); }

  void SendBytes(std::span<const uint8_t> bytes);
  // Sends the resynchronisation byte 'x' with odd parity, waits 10 ms and
  // returns to even parity: the unit sees one byte with a parity error. Then
  // lets the line fall quiet, dropping what the unit still sends of an
  // answer the console has given up, so that the next frame's answer is
  // received from its first byte.
  void Resync();

  // Ends the reply in progress as a silence would (RX_TIMEOUT, counted in
  // `time`); nothing when it has ended already.
  void GiveUpReply() { receiver_.GiveUp(); }

  // Takes up arrived bytes and applies the silence rule.
  void Service();
  // Sleeps until bytes arrive or the next timer tick, at most max_ms.
  void WaitForInput(int max_ms);
  // Services the port until the reply is complete enough for `done`, or the
  // receiver leaves RX_WAITING. Returns whether done() held.
  template <typename Done>
  bool WaitForReply(Done done) {
    for (;;) {
      Service();
      if (done()) return true;
      if (ReceiveState() != RX_WAITING) return false;
      WaitForInput(20);
    }
  }

  LinkCounters& counters() { return counters_; }

 private:
  void DiscardUntilLineQuiet();
  void WakeForNextTick();

  LinkPort& port_;
  LinkCounters counters_;
  ReplyReceiver receiver_{counters_};
};

}  // namespace unit_link
