// The headless key source: a script of keys and actions, one step a line,
// played as the console asks for keys.
//
//   a key name of key_codes.h (F2, Enter, Esc, Tab, Shift+Tab, Up, Down,
//   Left, Right, PgUp, PgDn, Del, Home, End, Ins, Backspace, Space, F1..F12,
//   Alt+0..Alt+9, Alt+F1..F10, Ctrl+F1..F10, Shift+F1..F10, ...), a single
//   character, or "code N" (a raw KeyCode)  - one key
//   type TEXT    - the characters of TEXT, one key each
//   tap X Y      - a finger put on the screen at pixel X, Y and lifted
//                  again there (as a touch panel or a mouse click gives it)
//   press X Y    - a finger put on the screen at X, Y ...
//   move X Y     - ... moved to X, Y while down ...
//   release X Y  - ... and lifted at X, Y (elsewhere: a drag)
//   altup        - the Alt key is released
//   wait MS      - no key for MS milliseconds (the console keeps polling)
//   snap FILE    - write the screen as a PNG now
//   dump FILE    - write the objects of the screen shown to FILE now, one
//                  a line: id, type, highlight, flag and text, separated
//                  by tabs, in UTF-8 (the columns: ui/screen_dump.h)
//   await FILE   - no key until FILE exists (a test's signal to go on)
//   until TEXT   - no key until an object of the screen shown holds TEXT
//                  (the unit's answer has reached the screen); looked for
//                  in the objects' text as "dump" writes it, UTF-8
//   until not TEXT - no key while an object of the screen shown holds TEXT
//   quit         - end the console as the break key does (where the console
//                  asks first, the next steps answer)
//   repeat N     - the steps up to the matching "end repeat" are played N
//                  times
//   repeat       - ... played again and again until the console ends
//   end repeat   - closes the innermost open repeat ("End" alone is a key)
// Blank lines and lines starting with '#' are skipped. An Alt+digit keeps Alt
// held until "altup" or the next key that is not an Alt+digit. Repeats nest;
// each holds at least one key or a wait of 1 ms or more, so that a repeat
// never plays round without the console getting a turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace platform {

struct ScriptStep {
  enum class Kind { Key, AltDigit, AltUp, Wait, Snap, Dump, Await, Until, Quit, Repeat, EndRepeat };
  Kind kind = Kind::Key;
  int16_t code = 0;
  int wait_ms = 0;
  std::string path;  // snap, dump, await: a file; until: the text
  int line = 0;
  // Repeat: how often (kForEver: until the console ends), and the index of
  // its end step; EndRepeat: the index of its repeat step. Until: 1 when
  // the text is to be gone rather than shown.
  int count = 0;
  std::size_t partner = 0;
  // A pointer step (its code one of the pointer codes of key_codes.h): where.
  ScreenPoint point;
};

inline constexpr int kForEver = -1;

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
  // Where the last pointer step taken by TakeKey happened.
  ScreenPoint LastPointerPoint() const { return last_point_; }
  bool AltHeld() const { return alt_held_; }
  // The script has been played to its end and a key is wanted.
  bool Finished() const { return finished_; }
  // The script said quit: the console ends as when a person ends it, so it
  // may ask first (the steps after "quit" answer).
  bool QuitAsked() const { return quit_asked_; }
  void ForgetQuit() { quit_asked_ = false; }
  // The next step is a key (the steps before it have been played).
  bool KeyIsNext() const;
  // Milliseconds until the script may have something new: the rest of a
  // running wait step, a short while for an await step (a file that another
  // program makes), 0 when the next step is due now.
  int MsUntilNextStep(int64_t now_ms) const;

 private:
  struct OpenRepeat {
    std::size_t begin = 0;  // index of the repeat step
    int rounds_left = 0;    // kForEver for a repeat without a count
  };

  // Plays a repeat or end step; the next step to play follows from it.
  void PlayRepeatStep(const ScriptStep& step);

  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::vector<OpenRepeat> open_repeats_;
  bool alt_held_ = false;
  bool finished_ = false;
  bool quit_asked_ = false;
  int64_t wait_until_ms_ = -1;
  ScreenPoint last_point_;
};

}  // namespace platform
