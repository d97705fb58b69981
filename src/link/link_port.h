// What the link needs of the machine around it: bytes in and out of the
// line to the unit (LinkLine), the time and a way to tell the console's key
// wait when the link next needs a turn (LinkClock). The console gives it the platform's serial port
// and clocks (PlatformLinkPort); a test gives it a scripted unit and a clock
// it moves by hand, so that a silence of 1.15 s takes no time at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace unit_link {

// The line: bytes in and out, and the parity of the next byte.
class LinkLine {
 public:
  virtual ~LinkLine() = default;

  virtual bool IsOpen() const = 0;
  // Takes up to `room` bytes that have arrived, without waiting; 0 for none.
  virtual std::size_t ReadAvailable(uint8_t* into, std::size_t room) = 0;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  // Returns once every byte written has left the port.
  virtual void Drain() = 0;
  // Odd parity for the resynchronisation byte, even parity otherwise.
  virtual void SetOddParity(bool odd) = 0;
};

// The time, and the waits the link makes on it.
class LinkClock {
 public:
  virtual ~LinkClock() = default;

  // Monotonic milliseconds, for deadlines, silences and rates.
  virtual int64_t NowMs() = 0;
  // Milliseconds since 1970, for the time stamps of machine events.
  virtual int64_t CalendarMs() = 0;
  // Sleeps until bytes arrive, or a wake-up given with WakeBy falls due, or
  // max_ms milliseconds have passed (0: only looks).
  virtual void WaitForInput(int max_ms) = 0;

  // The next wake-up: the key wait gives the link a turn by this time (in
  // NowMs) even when no byte arrives.
  virtual void WakeBy(int64_t ms) = 0;
  // While the rest of a reply is still on the line, the key wait need not
  // wake for each byte before this time.
  virtual void QuietUntil(int64_t ms) = 0;
};

// Both, as the serial driver uses them: which line it is (a serial port, a
// device server's TCP port, a scripted unit) is the port's business alone.
class LinkPort : public LinkLine, public LinkClock {};

}  // namespace unit_link
