// The display factory: ZELO_DISPLAY picks the SDL window or the headless
// framebuffer, and everything else asks this file, not the backend.
#include "platform/display.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/remote_view_console.h"
#include "platform/sdl_backend.h"

namespace platform {

namespace {

enum class Backend { None, Headless, Sdl };

// Function-local static recording the open backend, so StopDisplay and PresentDisplay know whether
// an SDL window must be closed or presented.
Backend& Running() {
  static Backend running = Backend::None;
  return running;
}

// Returns an empty text and the chosen backend, or the error.
std::string ChooseBackend(Backend& backend) {
  const char* value = std::getenv("ZELO_DISPLAY");
  const std::string name = value != nullptr ? value : "";
  // An unset or empty ZELO_DISPLAY selects the SDL window.
  if (name.empty() || name == "sdl") {
    backend = Backend::Sdl;
  } else if (name == "headless") {
    backend = Backend::Headless;
  } else {
    return "ZELO_DISPLAY=" + name + ": unknown display (use sdl or headless)";
  }
  return {};
}

void WriteSnapshot() {
  const char* path = std::getenv("ZELO_SNAPSHOT");
  if (path == nullptr || *path == '\0') return;
  const std::string error = WriteScreenPng(ResolveFromStartDirectory(path));
  // The console is on its way out; there is no screen left to show this on.
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace

std::string StartDisplay(int width, int height) {
  // A window left from an earlier start is closed first, so a retry never holds two. Running is
  // cleared before anything can fail, so a failed start leaves no backend recorded.
  if (Running() == Backend::Sdl) sdl::CloseWindow();
  Running() = Backend::None;
  Backend backend = Backend::None;
  if (std::string error = ChooseBackend(backend); !error.empty()) return error;
  // Checked after the backend choice, so an unknown ZELO_DISPLAY is the error reported even with a
  // bad size.
  if (width <= 0 || height <= 0) {
    return "display size " + std::to_string(width) + " x " + std::to_string(height);
  }
  if (backend == Backend::Sdl) {
    if (std::string error = sdl::OpenWindow(width, height); !error.empty()) return error;
  }
  // The headless backend is only this framebuffer; both backends draw into it.
  gfx::InitGraphics(width, height);
  Running() = backend;
  return {};
}

std::string StartDisplayWhenThere(int width, int height) {
  std::string error = StartDisplay(width, height);
  const char* wait = std::getenv("ZELO_DISPLAY_WAIT");
  // Success, or a failure without ZELO_DISPLAY_WAIT=1, returns the first attempt's result.
  if (error.empty() || wait == nullptr || std::strcmp(wait, "1") != 0) return error;
  constexpr int64_t kFirstPauseMs = 1000;
  constexpr int64_t kLongestPauseMs = 16000;
  constexpr int64_t kNoticeEveryMs = 60000;
  const int64_t started_ms = MonotonicMs();
  int64_t pause_ms = kFirstPauseMs;
  int64_t noticed_ms = 0;
  std::string noticed;
  while (!error.empty()) {
    const int64_t now_ms = MonotonicMs();
    // `noticed` starts empty, so the first failure is always printed; after that, only a changed
    // error text or a minute's silence prints again.
    if (error != noticed || now_ms - noticed_ms >= kNoticeEveryMs) {
      std::fprintf(stderr, "zelo: waiting for the display (%lld s so far, trying again every %lld s at most): %s\n",
                   static_cast<long long>((now_ms - started_ms) / 1000),
                   static_cast<long long>(kLongestPauseMs / 1000), error.c_str());
      std::fflush(stderr);
      noticed = error;
      noticed_ms = now_ms;
    }
    const timespec pause{static_cast<time_t>(pause_ms / 1000), static_cast<long>(pause_ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    // Pauses run 1, 2, 4, 8, 16, then 16 s for every further try.
    pause_ms = std::min(pause_ms * 2, kLongestPauseMs);
    error = StartDisplay(width, height);
  }
  std::fprintf(stderr, "zelo: the display is there after %lld s\n",
               static_cast<long long>((MonotonicMs() - started_ms) / 1000));
  std::fflush(stderr);
  return error;
}

void StopDisplay() {
  if (Running() == Backend::None) return;
  WriteSnapshot();
  if (Running() == Backend::Sdl) sdl::CloseWindow();
  Running() = Backend::None;
}

bool DisplayRunning() { return Running() != Backend::None; }

void PresentDisplay() {
  if (Running() == Backend::Sdl) sdl::PresentWindow();
  MirrorScreenForRemoteView();
}

}  // namespace platform
