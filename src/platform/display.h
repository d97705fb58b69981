// The screen the console draws on: an SDL2 window or a headless framebuffer.
// One factory picks the backend; nothing above the platform layer knows which
// one runs.
#pragma once

#include <string>

namespace platform {

// Starts the display chosen by ZELO_DISPLAY ("sdl", the default, or
// "headless") with a framebuffer of width x height (gfx::InitGraphics).
// Returns an empty text on success, else the display layer's error text.
std::string StartDisplay(int width, int height);

// As StartDisplay, but with ZELO_DISPLAY_WAIT=1 (the kiosk service sets it)
// a window that cannot be opened is never given up: it is tried again after
// 1 s, then at doubling intervals up to every 16 s, until it opens. The
// reason (the display not there yet, or refusing this user) goes to
// standard error at the first failure, whenever it changes, and otherwise
// once a minute; a signal ends the wait as it ends any program.
std::string StartDisplayWhenThere(int width, int height);

// Writes the ZELO_SNAPSHOT picture (when that variable is set) and closes the
// window. Safe to call more than once and when no display was started.
void StopDisplay();

bool DisplayRunning();

// Shows what was drawn since the last call (window backend) and copies it for
// the browser view when that runs; cheap when nothing changed.
void PresentDisplay();

// Writes the current screen as a PNG. Returns an empty text or the error.
std::string WriteScreenPng(const std::string& path);

}  // namespace platform
