// The one keyboard reader of the console. All waiting is waiting for a key,
// and the poll hook (the link to the weighing unit) runs on every turn of
// that wait.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/key_codes.h"

namespace ui {

using PollHook = void (*)();

// Replaces the function called on every turn of the key wait.
void SetPollHook(PollHook hook);

// Waits for a key, at most timeout hundredths of a second (0 = no limit).
// Returns the KeyCode, 0 on a time-out or while the first of two Alt+digits
// is pending, 998 for an Alt+digit pair (the number is in AltNumber).
// F1 opens the help of the screen shown (help_window.h) and is not
// returned, unless no help is named or the help window itself waits.
// A finger on the screen (or a mouse click) is read as the key it stands
// for (touch.h); a tap on nothing is no key, and the wait goes on.
int16_t ReadKey(int16_t timeout_hundredths);

// Reads and discards every key waiting in the keyboard buffer.
void FlushKeys();

// The digits of the last Alt+digit pair (first x 10 + second); while one digit
// is pending, that digit.
int16_t AltNumber();

// What the reader needs from the machine; tests put a fake in its place.
struct KeyboardServices {
  bool (*key_waiting)() = nullptr;
  int16_t (*take_key)() = nullptr;
  // Where the pointer code take_key gave last happened (touch.h).
  platform::ScreenPoint (*pointer_point)() = nullptr;
  void (*discard_typed_keys)() = nullptr;
  bool (*alt_held)() = nullptr;
  bool (*break_requested)() = nullptr;
  platform::TimeOfDay (*time_of_day)() = nullptr;
  // Sleeps until a key, input or anything else may be due, at most max_ms
  // milliseconds (max_ms < 0: no limit of the caller's).
  void (*wait_for_input)(int max_ms) = nullptr;
  // Ends the console with the link statistics ('@', Ctrl-C, signals).
  void (*break_stop)() = nullptr;
};
// The platform's services; their break stop is the one given to SetBreakStop.
KeyboardServices PlatformKeyboardServices();
// How the console ends on a break (the link statistics stop), given at
// start-up.
void SetBreakStop(void (*stop)());
void SetKeyboardServices(const KeyboardServices& services);
// Clears the Alt-pending state (tests start from a known state).
void ResetKeyboardState();

}  // namespace ui
