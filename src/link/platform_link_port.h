// The console's link port: the platform's serial port (COM1 or COM2), its
// monotonic and calendar clocks, and the key wait's descriptors and wake-ups.
#pragma once

#include <memory>
#include <string>

#include "link/link_port.h"
#include "platform/serial_port.h"

namespace unit_link {

class PlatformLinkPort final : public LinkPort {
 public:
  PlatformLinkPort() = default;
  ~PlatformLinkPort() override { Close(); }
  PlatformLinkPort(const PlatformLinkPort&) = delete;
  PlatformLinkPort& operator=(const PlatformLinkPort&) = delete;

  // Opens COM1 or COM2 (closing the port first when open) and makes the key
  // wait watch it; the text of the error stop when it cannot be opened.
  std::string Open(bool com2);
  void Close();

  bool IsOpen() const override { return port_ != nullptr; }
  std::size_t ReadAvailable(uint8_t* into, std::size_t room) override;
  void Write(std::span<const uint8_t> bytes) override;
  void Drain() override;
  void SetOddParity(bool odd) override;
  int64_t NowMs() override;
  int64_t CalendarMs() override;
  void WaitForInput(int max_ms) override;
  void WakeBy(int64_t ms) override;
  void QuietUntil(int64_t ms) override;

 private:
  std::unique_ptr<platform::SerialPort> port_;
};

}  // namespace unit_link
