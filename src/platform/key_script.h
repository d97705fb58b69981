// The headless key source: a script of keys and actions, one step a line,
// played as the console asks for keys.
//
//   F2, Enter, Esc, Tab, Shift+Tab, Up, Down, Left, Right, PgUp, PgDn, Del,
//   Home, End, Ins, Backspace, Space, F1..F12, Alt+0..Alt+9, Alt+F1..F10,
//   Ctrl+F1..F10, Shift+F1..F10, a single character, or "code N" (a raw
//   KeyCode)  - one key
//   type TEXT    - the characters of TEXT, one key each
//   altup        - the Alt key is released
//   wait MS      - no key for MS milliseconds (the console keeps polling)
//   snap FILE    - write the screen as a PNG now
//   dump FILE    - write the objects of the screen shown (id, type,
//                  highlight, text; one a line) to FILE now
//   await FILE   - no key until FILE exists (a test's signal to go on)
//   quit         - end the console as the break key does
// Blank lines and lines starting with '#' are skipped. An Alt+digit keeps Alt
// held until "altup" or the next key that is not an Alt+digit.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform {

struct ScriptStep {
  enum class Kind { Key, AltDigit, AltUp, Wait, Snap, Dump, Await, Quit };
  Kind kind = Kind::Key;
  int16_t code = 0;
  int wait_ms = 0;
  std::string path;
  int line = 0;
};

// Parses a script; on a line it cannot understand, returns false with an
// error naming the line.
bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Who writes the text for "dump": the screen layer, which knows the objects.
using ScreenDumper = std::string (*)();
void SetScreenDumper(ScreenDumper dumper);

// The KeyCode of a key name ("F2", "Alt+5", "x", ...), or 0.
int16_t KeyCodeForName(const std::string& name);

class KeyScriptPlayer {
 public:
  explicit KeyScriptPlayer(std::vector<ScriptStep> steps);

  // Plays the steps that are not keys; true when a key is ready.
  bool KeyWaiting(int64_t now_ms);
  int16_t TakeKey(int64_t now_ms);
  bool AltHeld() const { return alt_held_; }
  // The script said quit, or has been played to its end and a key is wanted.
  bool Finished() const { return finished_; }
  // Milliseconds until the script may have something new: the rest of a
  // running wait step, a short while for an await step (a file that another
  // program makes), 0 when the next step is due now.
  int MsUntilNextStep(int64_t now_ms) const;

 private:
  std::deque<ScriptStep> steps_;
  bool alt_held_ = false;
  bool finished_ = false;
  int64_t wait_until_ms_ = -1;
};

}  // namespace platform
