// Internal to the platform layer: the SDL2 window that shows the framebuffer
// and delivers the keyboard. Only platform code includes this header; the
// display factory (display.cpp) opens and closes the window, the keyboard
// reader takes its keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_codes.h"

namespace platform::sdl {

// Opens a window for a width x height framebuffer, scaled by the largest
// whole factor that fits the desktop (or fullscreen, letterboxed, with
// ZELO_FULLSCREEN=1). Returns an empty text or "SDL: " and SDL's error.
std::string OpenWindow(int width, int height);
void CloseWindow();
bool WindowOpen();

// Copies the framebuffer to the window when it changed (or the window was
// uncovered), at most about 60 times a second.
void PresentWindow();

// Reads the window's pending events into the key buffer and the break and
// Alt state. The functions below report what the last pump saw; all are
// harmless when no window is open.
void PumpEvents();
bool KeyWaiting();
int16_t TakeKey();  // 0 when no key waits
// Takes the first waiting key with this code out of the queue, wherever it
// stands; false when none waits.
bool TakeWaitingKey(int16_t code);
// Drops the waiting keys that a held key repeated.
void DropRepeatedKeys();
// The screen point of the last pointer code TakeKey gave (-1, -1: on a
// black bar beside the screen).
ScreenPoint LastPointerPoint();
bool AltHeld();
// Ctrl+C, Ctrl+Break or the window closed; stays set once seen.
bool QuitRequested();
// The person who closed the window (or pressed Ctrl-C) chose to go on.
void ForgetQuit();

}  // namespace platform::sdl
