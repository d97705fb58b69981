// The keys a browser sends to the console: one a line, each a key name as a
// key script writes it ("F3", "Enter", "Esc", "Alt+5", "Shift+Tab", ...), a
// single character, "type TEXT", "tap X Y" (a finger on the screen pixel
// X, Y: a click on the picture), or "press X Y" and on the next line
// "release X Y" (a finger put down on one pixel and lifted on another: a
// click whose mouse moved while down; the console judges it as it judges a
// finger, so lifted off the button it went down on it does nothing). A
// request never leaves a finger on the screen. The text is UTF-8; the
// console gets code page 437. Nothing else of the key script is taken from
// the network: no waits, snapshots, dumps, moves or quit. Nor a key that
// ends the console ('@', Ctrl-C, Ctrl-Break): only the one at the machine
// ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// At most this many keys in one request.
inline constexpr std::size_t kMostKeysPerRequest = 64;

// The KeyCodes of the lines, in order (blank lines are skipped). A tap is
// the pointer codes of platform/key_codes.h, each followed by its x and y:
// down, x, y, up, x, y; a press is down, x, y and its release up, x, y. On
// a line it
// cannot take, returns false with the reason (naming the key when it is one
// that would end the console) and leaves codes empty: a request is entered
// whole or not at all.
bool ParseRemoteKeys(std::string_view text, std::vector<int16_t>& codes, std::string& error);

}  // namespace remote
