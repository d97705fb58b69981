// KeyCodes as the DOS console delivered them: characters 1..255, 400 + scan
// code for extended keys, 0 for nothing, 998 for an Alt+digit pair.
#pragma once

#include <cstdint>

namespace ui {

constexpr int16_t KEY_NONE = 0;
constexpr int16_t KEY_BACKSPACE = 8;
constexpr int16_t KEY_TAB = 9;
constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_ESC = 27;
constexpr int16_t KEY_AT = 64;  // '@' ends the console with the link statistics
constexpr int16_t KEY_SHIFT_TAB = 415;
constexpr int16_t KEY_F1 = 459;
constexpr int16_t KEY_F2 = 460;
constexpr int16_t KEY_F3 = 461;
constexpr int16_t KEY_F4 = 462;
constexpr int16_t KEY_F5 = 463;
constexpr int16_t KEY_F6 = 464;
constexpr int16_t KEY_F7 = 465;
constexpr int16_t KEY_F8 = 466;
constexpr int16_t KEY_F9 = 467;
constexpr int16_t KEY_F10 = 468;
constexpr int16_t KEY_HOME = 471;
constexpr int16_t KEY_UP = 472;
constexpr int16_t KEY_PGUP = 473;
constexpr int16_t KEY_LEFT = 475;
constexpr int16_t KEY_RIGHT = 477;
constexpr int16_t KEY_END = 479;
constexpr int16_t KEY_DOWN = 480;
constexpr int16_t KEY_PGDN = 481;
constexpr int16_t KEY_INSERT = 482;
constexpr int16_t KEY_DEL = 483;
constexpr int16_t KEY_CTRL_F1 = 494;
constexpr int16_t KEY_ALT_F5 = 508;
constexpr int16_t KEY_ALT_F6 = 509;
constexpr int16_t KEY_ALT_F7 = 510;
constexpr int16_t KEY_ALT_F8 = 511;
constexpr int16_t KEY_ALT_1 = 520;  // Alt+1 .. Alt+9 = 520 .. 528
constexpr int16_t KEY_ALT_0 = 529;
constexpr int16_t KEY_F11 = 533;
constexpr int16_t KEY_F12 = 534;
constexpr int16_t KEY_ALT_PAIR = 998;  // two Alt+digits; the number is in AltNumber

}  // namespace ui
