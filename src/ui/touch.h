// Fingers on a touch panel (and mouse clicks) as the keys they stand for.
// The platform delivers a finger going down and coming up as two pointer
// codes through the key queue, each with the screen point; the keyboard
// reader hands them here, and what they mean is read from the screen shown
// (CurrentTable) and the tab bar of the options menu:
//
//   a button with a key (F-keys, the touch areas of a screen)  that key
//   a program button (Alt+1 .. Alt+0)   an Alt+digit pair: the program number
//                                       its caption begins with
//   a tab of the running tab menu       Tab, going to that tab (tab_menu.h)
//   a button without a key, an edit     KEY_TAP: the loop that reads keys
//   field, a check box or sign toggle   asks TappedIndex which one
//   anywhere on the help window or the  Esc: closes it
//   pop-up that asks for any key
//   anything else                       nothing
//
// A button shows pressed (its 3-D look inverted: up when the screen shows it
// pressed) while the finger is on it, and stands for its key only when the
// finger comes up on it again; lifted anywhere else, the press is let go and
// nothing happens. The look is the drawing's alone: the object's highlight
// stays what the screen made it.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"
#include "ui/screen_object.h"

namespace ui {

// A finger down: a button under it shows pressed.
void PointerDown(platform::ScreenPoint point);
// The finger moved while down: the button it went down on shows pressed
// while the finger is on it, and up while it is off.
void PointerMoved(platform::ScreenPoint point);
// The finger up: the key the tap stands for, or KEY_NONE. For KEY_ALT_PAIR
// the program number is in `alt_number`.
int16_t PointerUp(platform::ScreenPoint point, int16_t& alt_number);
// A key from the keyboard: what a tap left behind (the tapped object, the
// tab chosen) is forgotten.
void ForgetTap();

// A tap that went down and came up on nothing a finger can act on (a
// label, an empty place, the screen behind a pop-up) is not silent: a small
// frame flashes where it touched, for kTapFlashMs. After PointerUp answered
// KEY_NONE the reader starts the flash (if the tap was such a one); it asks
// how long the flash has left, to wake for it, and ends it when due.
inline constexpr int kTapFlashMs = 200;
void FlashDeadTap(int64_t now_ms);
// Milliseconds until the flash is to end (0: now), or -1 when none shows.
int TapFlashLeftMs(int64_t now_ms);
void EndTapFlash();

// Whether a finger holds the button down now (render.h draws it turned over).
bool FingerIsOn(const ScreenObject& object);

// After KEY_TAP: the index in `table` of the tapped object, or -1 when the
// tap was on another table.
int16_t TappedIndex(const ScreenTable& table);

}  // namespace ui
