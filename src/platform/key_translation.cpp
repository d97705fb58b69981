// Key presses to DOS KeyCodes. The BIOS reported extended keys as a zero
// character with the key's scan code, and the console reads them as
// 400 + scan code; the scan code depends on the key and on whether Alt,
// Ctrl or Shift was held (in that order of precedence, as the BIOS had it).
// A press is named as key_codes.h names it, and the table gives its code.
#include "platform/key_translation.h"

#include <string>

#include "platform/key_codes.h"

namespace platform {

namespace {

// The names of the keys as key_codes.h has them; Alt, Ctrl and Shift are
// put before them in that order of precedence, as the BIOS had it.
std::string_view BaseName(Key key) {
  switch (key) {
    case Key::Enter: return "Enter";
    case Key::Escape: return "Esc";
    case Key::Backspace: return "Backspace";
    case Key::Tab: return "Tab";
    case Key::Home: return "Home";
    case Key::Up: return "Up";
    case Key::PageUp: return "PgUp";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::End: return "End";
    case Key::Down: return "Down";
    case Key::PageDown: return "PgDn";
    case Key::Insert: return "Ins";
    case Key::Delete: return "Del";
    default: return {};
  }
}

int16_t Named(std::string_view prefix, std::string_view name) {
  return KeyCodeNamed(std::string(prefix) + std::string(name));
}

std::string_view Modifier(const KeyPress& press, bool shift_counts) {
  if (press.alt) return "Alt+";
  if (press.ctrl) return "Ctrl+";
  if (press.shift && shift_counts) return "Shift+";
  return {};
}

// F1..F12 with the modifier held.
int16_t FunctionKeyCode(const KeyPress& press) {
  if (press.function_number < 1 || press.function_number > 12) return 0;
  return Named(Modifier(press, true), "F" + std::to_string(press.function_number));
}

// With Alt, the letters, digits, '-' and '=' are extended keys of their own.
// Without it, only Ctrl+letter gives a code here (the control characters
// 1..26); plain characters come from text input.
int16_t CharacterKeyCode(const KeyPress& press) {
  if (press.alt) {
    const char c = press.character;
    const bool has_alt_code = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '=';
    return has_alt_code ? Named("Alt+", std::string(1, c)) : 0;
  }
  if (press.ctrl && press.character >= 'a' && press.character <= 'z' && !IsBreakKey(press)) {
    return static_cast<int16_t>(press.character - 'a' + 1);
  }
  return 0;
}

}  // namespace

bool IsBreakKey(const KeyPress& press) {
  if (!press.ctrl) return false;
  return press.key == Key::Pause || (press.key == Key::Character && press.character == 'c');
}

int16_t KeyCodeOf(const KeyPress& press) {
  switch (press.key) {
    case Key::Character: return CharacterKeyCode(press);
    case Key::Enter:
    case Key::Escape:
    case Key::Backspace: return Named({}, BaseName(press.key));
    case Key::Tab:
      return press.shift && !press.ctrl && !press.alt ? KeyCode("Shift+Tab") : KeyCode("Tab");
    case Key::Function: return FunctionKeyCode(press);
    case Key::Pause:
    case Key::Other: return 0;
    default:
      // The cursor block: Shift does not change it.
      return Named(Modifier(press, false), BaseName(press.key));
  }
}

}  // namespace platform
