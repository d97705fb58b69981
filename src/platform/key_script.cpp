/*
 * Turns the key script's text into a flat list of steps and plays that list as the console asks
 * for keys. ParseKeyScript reads one line at a time, makes one or more ScriptStep values from
 * each, links each repeat to its end by index through partner, and refuses a repeat whose body
 * never gives the console a turn. KeyScriptPlayer walks the list with next_. KeyWaiting plays the
 * steps that are not keys until a key is ready, TakeKey hands that key out, and MsUntilNextStep
 * tells the caller how long it may sleep. The dumper set by SetScreenDumper serves both dump and
 * until steps.
 */
#include "platform/key_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>
#include <sstream>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/key_codes.h"

namespace platform {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool ParseNumber(const std::string& text, int& value) {
  // At most 9 digits keeps std::stoi inside int, since 999999999 is below 2^31. Signs are refused,
  // so "-5" and "+5" fail, and an empty text fails.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  value = std::stoi(text);
  return true;
}

// "X Y": two numbers of pixels, within the largest screen (800 x 600).
bool ParsePoint(const std::string& text, ScreenPoint& point) {
  // Only the first space splits the point, and Trim removes any further blanks, so "10  20" reads
  // as 10, 20.
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  int x = 0;
  int y = 0;
  if (!ParseNumber(Trim(text.substr(0, space)), x) || !ParseNumber(Trim(text.substr(space + 1)), y)) return false;
  if (x >= 800 || y >= 600) return false;
  point = ScreenPoint{x, y};
  return true;
}

// How often an await step looks for its file.
constexpr int kAwaitCheckMs = 5;

// Alt+1 is 520 and Alt+0 is 529, so the range holds exactly the ten digits. Alt+- (530) and Alt+=
// (531) fall outside it and play as plain keys.
bool IsAltDigit(int16_t code) { return code >= KeyCode("Alt+1") && code <= KeyCode("Alt+0"); }

ScreenDumper screen_dumper = nullptr;

void WriteDump(const ScriptStep& step) {
  // Without a dumper the file is still written, but empty.
  const std::string text = screen_dumper != nullptr ? screen_dumper() : std::string();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (std::string error = WriteFileAtomically(step.path, bytes); !error.empty())
    std::fprintf(stderr, "ZELO_KEYS line %d: %s\n", step.line, error.c_str());
}

// Whether some object of the screen shown holds the text: the dump has one
// object a line, its text last.
bool ScreenShows(const std::string& text) {
  // The whole dump is built again on every check, which an until step repeats every kAwaitCheckMs.
  return screen_dumper != nullptr && screen_dumper().find(text) != std::string::npos;
}

}  // namespace

void SetScreenDumper(ScreenDumper dumper) { screen_dumper = dumper; }

int16_t KeyCodeForName(const std::string& name) { return KeyCodeNamed(name); }

bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  const auto fail = [&error](int line, const std::string& why) {
    error = "ZELO_KEYS line " + std::to_string(line) + ": " + why;
    return false;
  };
  // The repeats not yet closed, innermost last, and whether each holds a
  // step that gives the console a turn (a key, or a wait of 1 ms or more).
  struct Open {
    std::size_t index;
    bool gives_turn;
  };
  std::vector<Open> open;
  // A wait of 0 ms does not count as a turn, so a repeat holding only "wait 0" is refused.
  const auto add = [&](ScriptStep step) {
    const bool gives_turn = step.kind == ScriptStep::Kind::Key || step.kind == ScriptStep::Kind::AltDigit ||
                            (step.kind == ScriptStep::Kind::Wait && step.wait_ms > 0);
    if (gives_turn && !open.empty()) open.back().gives_turn = true;
    steps.push_back(std::move(step));
  };
  while (std::getline(lines, raw)) {
    ++number;
    // Dropping the '\r' lets scripts with CRLF line endings parse.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    // Only the first word is lowered. Key names are looked up from the whole line, and
    // KeyCodeNamed ignores case itself.
    const std::string word = Lower(line.substr(0, space));
    // Blanks right after the first space stay in rest, so "type  hi" types " hi". Trailing blanks
    // were already trimmed away.
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    ScriptStep step;
    step.line = number;
    int value = 0;
    // Everything after the one space is typed, blanks included. A NUL is no
    // key: the reader takes code 0 for "no key came", so the character would
    // vanish without a word; such a line is not understood.
    if (word == "type" && !rest.empty() && rest.find('\0') == std::string::npos) {
      // Each character becomes a Key step with the line's number. A code from 1..255 can never be
      // an Alt+digit.
      for (char c : rest) {
        ScriptStep key = step;
        key.code = static_cast<int16_t>(static_cast<unsigned char>(c));
        add(key);
      }
      continue;
    }
    // A finger on the screen: down and up at one point, or either alone.
    if (word == "tap" || word == "press" || word == "move" || word == "release") {
      ScreenPoint point;
      if (!ParsePoint(Trim(rest), point)) return fail(number, "cannot understand \"" + line + "\"");
      ScriptStep pointer = step;
      pointer.point = point;
      if (word == "move") {
        pointer.code = kPointerMoveCode;
        add(pointer);
        continue;
      }
      // tap adds down and then up, press adds only down, and release adds only up.
      if (word != "release") {
        pointer.code = kPointerDownCode;
        add(pointer);
      }
      if (word != "press") {
        pointer.code = kPointerUpCode;
        add(pointer);
      }
      continue;
    }
    if (word == "repeat") {
      step.kind = ScriptStep::Kind::Repeat;
      // A bare "repeat" runs for ever; "repeat 0" parses, and its body is skipped when played.
      step.count = kForEver;
      if (!Trim(rest).empty() && !ParseNumber(Trim(rest), step.count))
        return fail(number, "cannot understand \"" + line + "\"");
      // The index is taken before add, so it is the index of the repeat step itself.
      open.push_back(Open{steps.size(), false});
      add(step);
      continue;
    }
    if (word == "end" && Lower(Trim(rest)) == "repeat") {
      if (open.empty()) return fail(number, "\"end repeat\" without a repeat");
      const Open repeat = open.back();
      open.pop_back();
      // The error names the line of the repeat, not the line of its end.
      if (!repeat.gives_turn)
        return fail(steps[repeat.index].line, "a repeat needs a key or a wait of 1 ms or more");
      step.kind = ScriptStep::Kind::EndRepeat;
      step.partner = repeat.index;
      // The two steps point at each other. The end is pushed directly rather than through add, so
      // it marks nothing by itself.
      steps[repeat.index].partner = steps.size();
      steps.push_back(step);
      // A repeat played at least once gives the one around it its turns.
      if (steps[repeat.index].count != 0 && !open.empty()) open.back().gives_turn = true;
      continue;
    }
    if (word == "wait" && ParseNumber(Trim(rest), value)) {
      step.kind = ScriptStep::Kind::Wait;
      step.wait_ms = value;
    } else if (word == "snap" && !Trim(rest).empty()) {
      step.kind = ScriptStep::Kind::Snap;
      step.path = ResolveFromStartDirectory(Trim(rest));
    } else if ((word == "dump" || word == "await") && !Trim(rest).empty()) {
      step.kind = word == "dump" ? ScriptStep::Kind::Dump : ScriptStep::Kind::Await;
      step.path = ResolveFromStartDirectory(Trim(rest));
    } else if (word == "until" && !Trim(rest).empty()) {
      step.kind = ScriptStep::Kind::Until;
      step.path = Trim(rest);
      // "until not" with nothing after it keeps the path "not" and waits for that text to show.
      if (step.path.rfind("not ", 0) == 0 && !Trim(step.path.substr(4)).empty()) {
        step.path = Trim(step.path.substr(4));
        step.count = 1;  // the text is to be gone
      }
    } else if (word == "code" && ParseNumber(Trim(rest), value) && value > 0 && value < 32768) {
      step.code = static_cast<int16_t>(value);
      step.kind = IsAltDigit(step.code) ? ScriptStep::Kind::AltDigit : ScriptStep::Kind::Key;
    } else if (line == "altup") {
      step.kind = ScriptStep::Kind::AltUp;
    } else if (line == "quit") {
      step.kind = ScriptStep::Kind::Quit;
    } else if (int16_t code = KeyCodeForName(line); code != 0 && rest.empty()) {
      step.code = code;
      step.kind = IsAltDigit(code) ? ScriptStep::Kind::AltDigit : ScriptStep::Kind::Key;
    } else {
      return fail(number, "cannot understand \"" + line + "\"");
    }
    add(step);
  }
  // The error names the innermost repeat that was left open.
  if (!open.empty()) return fail(steps[open.back().index].line, "a repeat without its \"end repeat\"");
  return true;
}

KeyScriptPlayer::KeyScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

void KeyScriptPlayer::PlayRepeatStep(const ScriptStep& step) {
  if (step.kind == ScriptStep::Kind::Repeat) {
    if (step.count == 0) {
      // A repeat of zero rounds jumps past its end step.
      next_ = step.partner + 1;
      return;
    }
    // begin is the repeat's own index. The end step returns to begin + 1, so the repeat step is
    // not played again.
    open_repeats_.push_back(OpenRepeat{next_, step.count});
    ++next_;
    return;
  }
  // The end of a repeat: round again, or go on after it.
  OpenRepeat& repeat = open_repeats_.back();
  // For example, with repeat 3 the first two ends leave 2 and then 1 and loop back, and the third
  // reaches 0 and pops, so the body plays three times.
  if (repeat.rounds_left != kForEver) --repeat.rounds_left;
  if (repeat.rounds_left == kForEver || repeat.rounds_left > 0) {
    next_ = repeat.begin + 1;
    return;
  }
  open_repeats_.pop_back();
  ++next_;
}

bool KeyScriptPlayer::KeyWaiting(int64_t now_ms) {
  // The loop plays steps that need no turn, and stops at a key, a wait, await or until still
  // pending, a quit, or the end of the script.
  while (!finished_) {
    if (next_ >= steps_.size()) {
      finished_ = true;
      return false;
    }
    const ScriptStep& step = steps_[next_];
    switch (step.kind) {
      case ScriptStep::Kind::Key:
        // Alt is let go before any other key, as a hand on the keyboard would.
        if (alt_held_) {
          // next_ is not advanced here, so one call passes with Alt let go and the next call
          // returns true for the key.
          alt_held_ = false;
          return false;
        }
        return true;
      case ScriptStep::Kind::AltDigit:
        // An Alt+digit leaves Alt held, so several Alt+digits in a row keep it held.
        return true;
      case ScriptStep::Kind::AltUp:
        alt_held_ = false;
        ++next_;
        return false;
      case ScriptStep::Kind::Wait:
        // -1 means the wait has not started; the first visit sets the deadline from now, so a wait
        // of 0 ms passes at once.
        if (wait_until_ms_ < 0) wait_until_ms_ = now_ms + step.wait_ms;
        if (now_ms < wait_until_ms_) return false;
        wait_until_ms_ = -1;
        ++next_;
        break;
      case ScriptStep::Kind::Snap:
        if (std::string error = WriteScreenPng(step.path); !error.empty())
          std::fprintf(stderr, "ZELO_KEYS line %d: %s\n", step.line, error.c_str());
        ++next_;
        break;
      case ScriptStep::Kind::Dump:
        WriteDump(step);
        ++next_;
        break;
      case ScriptStep::Kind::Await:
        if (!FileExists(step.path)) return false;
        ++next_;
        break;
      case ScriptStep::Kind::Until:
        // With count 0 the step waits while the text is not shown; with count 1 it waits while the
        // text is shown.
        if (ScreenShows(step.path) == (step.count != 0)) return false;
        ++next_;
        break;
      case ScriptStep::Kind::Quit:
        quit_asked_ = true;
        ++next_;
        // Returning false lets the console see QuitAsked before it reads any later key.
        return false;
      case ScriptStep::Kind::Repeat:
      case ScriptStep::Kind::EndRepeat:
        PlayRepeatStep(step);
        break;
    }
  }
  return false;
}

int16_t KeyScriptPlayer::TakeKey(int64_t now_ms) {
  if (!KeyWaiting(now_ms)) return 0;
  // This relies on KeyWaiting having left next_ on a Key or AltDigit step whenever it returned
  // true.
  const ScriptStep& step = steps_[next_++];
  if (step.kind == ScriptStep::Kind::AltDigit) alt_held_ = true;
  if (IsPointerCode(step.code)) last_point_ = step.point;
  return step.code;
}

bool KeyScriptPlayer::KeyIsNext() const {
  // Being const, this plays nothing, so a step that is not a key ahead of the key gives false.
  if (finished_ || next_ >= steps_.size()) return false;
  const ScriptStep::Kind kind = steps_[next_].kind;
  return kind == ScriptStep::Kind::Key || kind == ScriptStep::Kind::AltDigit;
}

int KeyScriptPlayer::MsUntilNextStep(int64_t now_ms) const {
  if (finished_ || next_ >= steps_.size()) return 0;
  switch (steps_[next_].kind) {
    case ScriptStep::Kind::Wait:
      // A wait not yet started gives 0, so the caller comes back at once and KeyWaiting sets the
      // deadline.
      if (wait_until_ms_ < 0) return 0;
      return static_cast<int>(std::max<int64_t>(0, wait_until_ms_ - now_ms));
    case ScriptStep::Kind::Await:
    case ScriptStep::Kind::Until:
      return kAwaitCheckMs;
    case ScriptStep::Kind::Key:
    case ScriptStep::Kind::AltDigit:
    case ScriptStep::Kind::AltUp:
    case ScriptStep::Kind::Snap:
    case ScriptStep::Kind::Dump:
    case ScriptStep::Kind::Quit:
    case ScriptStep::Kind::Repeat:
    case ScriptStep::Kind::EndRepeat:
      return 0;
  }
  return 0;
}

}  // namespace platform
