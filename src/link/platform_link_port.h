// The console's link port: the line to the unit named for COM1 or COM2 (a
// serial device or a serial device server's TCP port), the platform's
// monotonic and calendar clocks, and the key wait's descriptors and wake-ups.
#pragma once

#include <memory>
#include <string>

#include "link/link_port.h"
#include "platform/line_device.h"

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
  // The key wait watches the line's descriptor, which a TCP line changes
  // when it connects again.
  void FollowDescriptor();

  std::unique_ptr<platform::LineDevice> port_;
  int watched_ = -1;
};

}  // namespace unit_link
