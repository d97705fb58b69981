// The console's end of the line to the weighing unit, whatever carries it:
// a serial device, or a TCP connection to a serial device server. The link
// reads and writes bytes and times its own waits; what a line cannot do
// (odd parity for one byte over TCP) it leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // What the key wait watches for arriving bytes; -1 while there is nothing
  // to watch (a TCP line between connections). It may change after any
  // call below.
  virtual int descriptor() const = 0;
  // Sends all bytes; false when they could not go (they are then lost, as
  // on a line with nobody at the other end).
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Waits until everything written has left.
  virtual void Drain() = 0;
  // Reads what has arrived, without waiting; returns the number of bytes.
  virtual std::size_t ReadAvailable(uint8_t* buffer, std::size_t capacity) = 0;
  // Odd parity for one resynchronisation byte, even parity otherwise.
  virtual void SetOddParity(bool odd) = 0;
};

// Opens the line the path names: "tcp:HOST:PORT" a serial device server in
// raw TCP mode, anything else a serial device. nullptr with the reason in
// error.
std::unique_ptr<LineDevice> OpenLineDevice(const std::string& path, std::string& error);

// The line for COM1 or COM2: ZELO_COM1 / ZELO_COM2, else /dev/ttyS0, /dev/ttyS1.
std::string SerialDevicePath(bool com2);

}  // namespace platform
