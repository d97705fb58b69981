// Where each message number of a language file goes: the objects of the
// screens, the text tables of the link, the test value names, the options
// menu's tab names, the page caption's format, the decimal separator and the
// message table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace service {

// Writes one message into every place its number stands for, in this order:
// its own target (objects, a tab name, a format, the separator, a fault
// text, the USB stick entry), then the bucket state and unit error tables
// (48..127), the test value names (192..207, only while TestInfo is on) and
// the message table (256..317, and the console's own notices 400..499).
// Each place takes as much of the text as it holds; a format is taken only
// when its conversions fit.
void ApplyLanguageMessage(uint16_t number, std::string_view text);

// The numbers that have a place, ascending.
std::vector<uint16_t> LanguageTargetNumbers();

// The most characters every place of the number holds (0: no place).
std::size_t LanguageTextLimit(uint16_t number);

// The text of the backup menu's "USB stick" entry: set by every language
// load from whether the stick is active, and replaced by message 254 while it
// is not, 255 while it is.
const std::string& UsbStickEntryText();
void ResetUsbStickEntryText();

// One object a number is written into, for the checks of the tests.
struct ObjectPlace {
  std::string screen;
  int16_t id = 0;
  bool screen_built = false;  // the screens of later work have no table yet
  bool object_found = false;
  int16_t type = 0;   // of the object found
  int16_t width = 0;  // design units, 0 for a label that takes its text's width
};
std::vector<ObjectPlace> ObjectPlacesOf(uint16_t number);

}  // namespace service
