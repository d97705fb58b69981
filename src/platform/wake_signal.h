// Internal to the platform layer: a descriptor that another thread makes
// readable, so that the console's one poll() wakes at once (keys from the
// browser view).
#pragma once

namespace platform {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread: readable from now until Clear.
  void Signal();
  void Clear();
  // -1 when it could not be made (the wait then finds the work on its next
  // turn, within a second).
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace platform
