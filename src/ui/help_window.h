// F1 "Help": a window over the screen shown with what the screen is for and
// what each of its keys does. Each screen names its help (a topic: a title
// and one message a line) while its key loop runs; the keyboard reader opens
// the window when F1 is pressed, so the key never reaches the screen. Esc or
// F1 closes it and puts back every pixel it covered; the screen, its fields
// and its cursor are as they were.
//
// The texts are messages 520 to 699 of the language files; the built-in
// ones are the Dutch texts each screen keeps beside its table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen_object.h"

namespace ui {

constexpr uint16_t kFirstHelpMessage = 520;
constexpr uint16_t kLastHelpMessage = 699;
// The most characters of one help message; the window wraps it into lines.
constexpr std::size_t kMaxHelpText = 255;
// The line under every help: how to close the window.
constexpr uint16_t kHelpClosingLine = 520;

// A key of the screen that no button on it carries (Alt+F5 on "Testen"):
// the help shows it as a button under the lines that tell what it does, and
// a finger on that button closes the help and gives the screen the key.
struct HelpKey {
  int16_t key = 0;
  const char* caption = "";  // the key's name, as the lines name it
};
// The most such keys a help shows (one row).
constexpr std::size_t kMaxHelpKeys = 6;

// One screen's help: message `first` is the title, the next ones its lines
// (what the screen is for, then one a key).
struct HelpTopic {
  uint16_t first = 0;
  std::vector<const char*> built_in;  // Dutch, from `first` on
  std::vector<HelpKey> keys = {};
  uint16_t last() const { return static_cast<uint16_t>(first + built_in.size() - 1); }
};

// The help F1 opens while the scope lasts; the scope it hides comes back at
// its end. A scope without a topic gives F1 back to the screen (a pop-up on
// which F1 has a meaning of its own).
class HelpScope {
 public:
  explicit HelpScope(const HelpTopic* topic);
  ~HelpScope();
  HelpScope(const HelpScope&) = delete;
  HelpScope& operator=(const HelpScope&) = delete;

 private:
  const HelpTopic* hidden_ = nullptr;
};

// A language's text for a help number (the title, a line, the closing line).
void SetHelpText(uint16_t number, std::string_view text);
// The text shown for a number of the topic: the language's, else built in.
std::string HelpText(const HelpTopic& topic, uint16_t number);

// The topic's window: title, the lines wrapped to the window's width, the
// buttons of its keys, the closing line. Waits for Esc or F1, or one of the
// topic's keys, then puts back what it covered; answers that key, or
// KEY_NONE.
int16_t ShowHelpWindow(const HelpTopic& topic);
// What the keyboard reader does with F1: opens the help of the scope and
// answers true, or answers false (no scope with a topic, or the window is
// already open, where F1 closes it). `chosen`: the key of the help's button
// a finger chose, for the screen, or KEY_NONE.
bool OpenHelpOfScreen(int16_t& chosen);

// A help message as the window shows it: split at its line breaks, then
// between words into lines of at most kHelpLineChars (a longer word is cut).
constexpr std::size_t kHelpLineChars = 70;
std::vector<std::string> WrapHelpText(std::string_view text);
// The most lines of a topic the window shows (the rest is not shown).
constexpr std::size_t kHelpLines = 26;
// The window's table (title, lines, closing line), as it was last shown.
ScreenTable& HelpWindowTable();

}  // namespace ui
