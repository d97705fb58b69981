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

#include "ui/help_window.h"
#include "ui/screen_object.h"

namespace service {

// Where a screen takes the messages of a language file. Each screen keeps
// its own places beside its table and registers them at start-up; the
// configuration pages, the Info window and the tabs of service register
// themselves.

// Numbers first..last go to the ids in order; a single number goes to every
// id.
struct ObjectRow {
  uint16_t first = 0;
  uint16_t last = 0;
  std::vector<int16_t> ids;
};

// A place of its own kind (a tab name, a format, a text table): `apply`
// takes each number from first to last, at most `limit` characters of it.
struct OwnPlace {
  uint16_t first = 0;
  uint16_t last = 0;
  void (*apply)(uint16_t number, std::string_view text) = nullptr;
  std::size_t limit = 0;
};

// The messages of a screen's help (F1), up to 255 characters each.
inline OwnPlace HelpPlace(const ui::HelpTopic& topic) {
  return {topic.first, topic.last(), ui::SetHelpText, ui::kMaxHelpText};
}

struct ScreenLanguage {
  std::string name;
  ui::ScreenTable& (*table)() = nullptr;  // none for a screen with own places only
  std::vector<ObjectRow> rows;
  std::vector<OwnPlace> places;
};

// Adds a screen's places; a screen added once more is ignored.
void AddScreenLanguage(ScreenLanguage screen);

// Writes one message into every place its number stands for, in this order:
// the objects of the screens, the screens' own places (a tab name, a format,
// the test value names), the places of service's own kind (the separator, a
// fault text, the USB stick entry), then the bucket state and unit error
// tables (48..127) and the message table (256..317, and the console's own
// notices 400..799).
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
  bool screen_built = false;  // a screen with a table
  bool object_found = false;
  int16_t type = 0;   // of the object found
  int16_t width = 0;  // design units, 0 for a label that takes its text's width
};
std::vector<ObjectPlace> ObjectPlacesOf(uint16_t number);

}  // namespace service
