// The serial driver of the link: the port, the one reply buffer with its
// receive states, and the counters. The DOS console received under interrupt;
// here the driver takes up whatever bytes are waiting each time it is
// serviced (from the poll hook and from every wait for a reply), and applies
// the silence rule on a monotonic clock.
#pragma once

#include <cstdint>
#include <span>

#include "link/reply_receiver.h"

namespace unit_link {

// Opens COM1 or COM2 (a second call closes and reopens). A device that cannot
// be opened ends the console with an error stop naming it.
void SerialOpen();
// Gives the port back, restoring its settings; nothing when not open.
void SerialClose();
bool SerialIsOpen();

// Empties the reply buffer for the next reply (bytes already arrived are
// dropped with it).
void SerialResetReceiver();
int16_t SerialReceivedCount();
RxState SerialRxState();
const uint8_t* SerialReceiveBuffer();

void SerialSendBytes(std::span<const uint8_t> bytes);
// Sends the resynchronisation byte 'x' with odd parity, waits 10 ms and
// returns to even parity: the unit sees one byte with a parity error. Then
// lets the line fall quiet, dropping what the unit still sends of an
// answer the console has given up, so that the next frame's answer is
// received from its first byte.
void SerialResync();

// Ends the reply in progress as a silence would (RX_TIMEOUT, counted in
// `time`); nothing when it has ended already.
void SerialGiveUpReply();

// Takes up arrived bytes and applies the silence rule.
void ServiceSerial();
// Sleeps until bytes arrive or the next timer tick, at most max_ms.
void WaitForSerial(int max_ms);
// Services the port until the reply is complete enough for `done`, or the
// receiver leaves RX_WAITING. Returns whether done() held.
template <typename Done>
bool WaitForReply(Done done) {
  for (;;) {
    ServiceSerial();
    if (done()) return true;
    if (SerialRxState() != RX_WAITING) return false;
    WaitForSerial(20);
  }
}

}  // namespace unit_link
