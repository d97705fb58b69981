// The one keyboard reader of the console. All waiting is waiting for a key,
// and the poll hook (the link to the weighing unit) runs on every turn of
// that wait.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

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

// Reads and discards every key waiting in the keyboard buffer that a held
// key repeated: a key pressed is kept, in order, as type-ahead for the next
// ReadKey.
void FlushKeys();

// The wait of a command for the unit: the poll runs on every turn, for at
// most timeout hundredths of a second, and keys typed meanwhile stay in the
// keyboard buffer for the screen, in order. With `escape_ends` an Esc is
// taken out instead and breaks the wait off: true then.
bool WaitKeepingTypedKeys(int16_t timeout_hundredths, bool escape_ends);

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
  // Takes an Esc out of the keys waiting, wherever it stands; false when
  // none waits.
  bool (*take_typed_escape)() = nullptr;
  bool (*alt_held)() = nullptr;
  // Who asked the console to end (platform/keyboard.h), and forgetting a
  // person's request once they chose to go on.
  platform::BreakKind (*pending_break)() = nullptr;
  void (*dismiss_person_break)() = nullptr;
  // The console's monotonic clock, for time-outs.
  int64_t (*now_ms)() = nullptr;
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
