/*
 * Keeps a snapshot of the console's screen and state text that other threads can read. The console
 * thread builds a fresh immutable `MirroredScreen` and swaps it in under the mutex, so readers
 * always get a whole frame. Each screen or state change raises the `changes_` counter and wakes
 * waiters. Readers call `Changes`, then `WaitForChange` with that count to block until something
 * new arrives or `Close` is called.
 */
#include "platform/screen_mirror.h"

#include <chrono>

namespace platform {

bool ScreenMirror::CopyIfChanged(const gfx::Framebuffer& screen) {
  // A frame is skipped only when it is the same framebuffer object at the same generation. A
  // different framebuffer with an equal generation is still copied.
  if (copied_from_ == &screen && copied_generation_ == screen.generation()) return false;
  // The copy is made outside the lock: only this thread writes the
  // framebuffer, and readers keep whatever copy they hold until they let go.
  auto copy = std::make_shared<MirroredScreen>();
  copy->frame = ++frames_;
  copy->width = screen.width();
  copy->height = screen.height();
  copy->pixels = screen.pixels();
  copy->palette = screen.palette();
  copied_from_ = &screen;
  copied_generation_ = screen.generation();
  {
    std::lock_guard lock(mutex_);
    screen_ = std::move(copy);
    ++changes_;
  }
  changed_.notify_all();
  return true;
}

void ScreenMirror::SetState(const std::string& state) {
  {
    std::lock_guard lock(mutex_);
    // Setting the same text again neither raises the counter nor wakes anyone.
    if (state == state_) return;
    state_ = state;
    ++changes_;
  }
  changed_.notify_all();
}

std::shared_ptr<const MirroredScreen> ScreenMirror::Screen() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

std::string ScreenMirror::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

uint64_t ScreenMirror::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

uint64_t ScreenMirror::WaitForChange(uint64_t seen, int timeout_ms) {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups. If changes happened since the caller's count, this
  // returns at once. On a timeout it returns the count unchanged.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ || changes_ != seen; });
  return changes_;
}

void ScreenMirror::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool ScreenMirror::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace platform
