// Internal to the platform layer: how a key press on a modern keyboard
// becomes the KeyCode that DOS's console input would have returned.
//
// The window backend describes each press in these neutral terms, so the
// rules here can be tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/outside_text.h"  // Utf8ToCodePage437 for typed text

namespace platform {

enum class Key {
  Other,
  Character,  // a letter, digit, '-' or '='; KeyPress::character says which
  Enter,
  Escape,
  Backspace,
  Tab,
  Function,  // KeyPress::function_number 1..12
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  Pause,  // Pause/Break
};

struct KeyPress {
  Key key = Key::Other;
  char character = 0;       // for Key::Character: 'a'..'z', '0'..'9', '-', '='
  int function_number = 0;  // for Key::Function
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The KeyCode of a press: 1..255 for characters, 400 + the PC scan code for
// extended keys. 0 when the press gives no code here: plain printable keys
// arrive as text input instead, and the break keys (IsBreakKey) end the
// console rather than being read.
int16_t KeyCodeOf(const KeyPress& press);

// Ctrl+C and Ctrl+Break, which DOS turned into a break request.
bool IsBreakKey(const KeyPress& press);

}  // namespace platform
