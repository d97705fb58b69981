// Internal to the platform layer: the copy of the screen that the browser
// view serves. The console's thread copies the framebuffer once per present
// when it changed, and the state text beside it; the server's threads read
// the latest copy and wait for the next one. Nobody on the server's side
// ever touches the framebuffer itself.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {

struct MirroredScreen {
  uint64_t frame = 0;  // 1 for the first copy, one more for each later one
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
  std::array<gfx::Rgb, 256> palette{};
};

class ScreenMirror {
 public:
  // Console thread: copies the framebuffer when it changed since the last
  // copy. True when it did.
  bool CopyIfChanged(const gfx::Framebuffer& screen);
  // Console thread: the state text served beside the screen.
  void SetState(const std::string& state);

  // Any thread.
  std::shared_ptr<const MirroredScreen> Screen() const;
  std::string State() const;
  // A count of the changes of screen and state so far.
  uint64_t Changes() const;
  // Waits until the count of changes has passed `seen`, `timeout_ms` passed
  // or the mirror was closed; returns the count.
  uint64_t WaitForChange(uint64_t seen, int timeout_ms);
  // Wakes every waiter for good (the view stops).
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<const MirroredScreen> screen_;
  std::string state_;
  uint64_t changes_ = 0;
  bool closed_ = false;
  // Console thread only.
  uint64_t copied_generation_ = 0;
  const gfx::Framebuffer* copied_from_ = nullptr;
  uint64_t frames_ = 0;
};

}  // namespace platform
