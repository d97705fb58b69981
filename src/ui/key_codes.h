// The keys the screens handle, by the names of platform/key_codes.h, where
// each key has its code; 0 for nothing, 998 for an Alt+digit pair, 997
// for a tapped object and 996 for the keypad's clear key.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace ui {

using platform::KeyCode;

constexpr int16_t KEY_NONE = 0;
constexpr int16_t KEY_BACKSPACE = KeyCode("Backspace");
constexpr int16_t KEY_TAB = KeyCode("Tab");
constexpr int16_t KEY_ENTER = KeyCode("Enter");
constexpr int16_t KEY_ESC = KeyCode("Esc");
constexpr int16_t KEY_AT = KeyCode("@");  // '@' ends the console with the link statistics
constexpr int16_t KEY_SHIFT_TAB = KeyCode("Shift+Tab");
constexpr int16_t KEY_F1 = KeyCode("F1");
constexpr int16_t KEY_F2 = KeyCode("F2");
constexpr int16_t KEY_F3 = KeyCode("F3");
constexpr int16_t KEY_F4 = KeyCode("F4");
constexpr int16_t KEY_F5 = KeyCode("F5");
constexpr int16_t KEY_F6 = KeyCode("F6");
constexpr int16_t KEY_F7 = KeyCode("F7");
constexpr int16_t KEY_F8 = KeyCode("F8");
constexpr int16_t KEY_F9 = KeyCode("F9");
constexpr int16_t KEY_F10 = KeyCode("F10");
constexpr int16_t KEY_HOME = KeyCode("Home");
constexpr int16_t KEY_UP = KeyCode("Up");
constexpr int16_t KEY_PGUP = KeyCode("PgUp");
constexpr int16_t KEY_LEFT = KeyCode("Left");
constexpr int16_t KEY_RIGHT = KeyCode("Right");
constexpr int16_t KEY_END = KeyCode("End");
constexpr int16_t KEY_DOWN = KeyCode("Down");
constexpr int16_t KEY_PGDN = KeyCode("PgDn");
constexpr int16_t KEY_INSERT = KeyCode("Ins");
constexpr int16_t KEY_DEL = KeyCode("Del");
constexpr int16_t KEY_CTRL_F1 = KeyCode("Ctrl+F1");
constexpr int16_t KEY_ALT_F5 = KeyCode("Alt+F5");
constexpr int16_t KEY_ALT_F6 = KeyCode("Alt+F6");
constexpr int16_t KEY_ALT_F7 = KeyCode("Alt+F7");
constexpr int16_t KEY_ALT_F8 = KeyCode("Alt+F8");
constexpr int16_t KEY_ALT_1 = KeyCode("Alt+1");  // Alt+1 .. Alt+9 follow one another
constexpr int16_t KEY_ALT_0 = KeyCode("Alt+0");
constexpr int16_t KEY_F11 = KeyCode("F11");
constexpr int16_t KEY_F12 = KeyCode("F12");
constexpr int16_t KEY_ALT_PAIR = 998;  // two Alt+digits; the number is in AltNumber
// A finger tapped an object that carries no key of its own (an edit field, a
// check box, a button of a box or a bucket); which one, touch.h says.
constexpr int16_t KEY_TAP = 997;
// The keypad's "C": empties the field with the cursor (no keyboard key is
// read as it).
constexpr int16_t KEY_CLEAR = 996;

}  // namespace ui
