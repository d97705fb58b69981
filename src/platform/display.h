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
