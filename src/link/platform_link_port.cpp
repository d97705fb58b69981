/*
 * Wraps one line device to the weighing unit, opened as COM1 or COM2, and keeps the key wait
 * watching that device's current descriptor. The descriptor is checked again after each open, read
 * and write, because it can change while the port is open. Closing unregisters the descriptor
 * before the device is released. The clock and wait calls go straight to the platform and do not
 * depend on whether the port is open.
 */
#include "link/platform_link_port.h"

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace unit_link {

std::string PlatformLinkPort::Open(bool com2) {
  // Closing first unregisters the old descriptor, so a reopen never leaves a stale descriptor
  // watched.
  Close();
  const std::string path = platform::SerialDevicePath(com2);
  std::string error;
  port_ = platform::OpenLineDevice(path, error);
  // A non-empty string reports failure; the empty string returned below means the port is open.
  if (!port_) return std::string("Cannot open ") + (com2 ? "COM2" : "COM1") + " (" + path + "): " + error;
  FollowDescriptor();
  return {};
}

void PlatformLinkPort::Close() {
  if (!port_) return;
  if (watched_ >= 0) platform::UnregisterWaitDescriptor(watched_);
  watched_ = -1;
  port_.reset();
}

void PlatformLinkPort::FollowDescriptor() {
  const int now = port_ ? port_->descriptor() : -1;
  // Registration changes only when the descriptor differs from the watched one; -1 stands for none
  // on both sides.
  if (now == watched_) return;
  if (watched_ >= 0) platform::UnregisterWaitDescriptor(watched_);
  if (now >= 0) platform::RegisterWaitDescriptor(now);
  watched_ = now;
}

std::size_t PlatformLinkPort::ReadAvailable(uint8_t* into, std::size_t room) {
  const std::size_t got = port_ ? port_->ReadAvailable(into, room) : 0;
  // A read can reconnect a TCP line under a new descriptor, so the watch follows it even when
  // nothing was read.
  FollowDescriptor();
  return got;
}

void PlatformLinkPort::Write(std::span<const uint8_t> bytes) {
  if (port_) port_->Write(bytes);
  FollowDescriptor();
}

void PlatformLinkPort::Drain() {
  if (port_) port_->Drain();
}

void PlatformLinkPort::SetOddParity(bool odd) {
  if (port_) port_->SetOddParity(odd);
}

int64_t PlatformLinkPort::NowMs() { return platform::MonotonicMs(); }
int64_t PlatformLinkPort::CalendarMs() { return platform::CalendarMs(); }
void PlatformLinkPort::WaitForInput(int max_ms) { platform::WaitForInput(max_ms); }
void PlatformLinkPort::WakeBy(int64_t ms) { platform::WakeBy(ms); }
void PlatformLinkPort::QuietUntil(int64_t ms) { platform::QuietWaitDescriptorsUntil(ms); }

}  // namespace unit_link
