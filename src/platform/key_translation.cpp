// Key presses to DOS KeyCodes. The BIOS reported extended keys as a zero
// character with the key's scan code, and the console reads them as
// 400 + scan code; the scan code depends on the key and on whether Alt,
// Ctrl or Shift was held (in that order of precedence, as the BIOS had it).
#include "platform/key_translation.h"

#include <array>

#include "platform/code_page_437.h"

namespace platform {

namespace {

constexpr int kExtendedBase = 400;

constexpr int16_t Extended(int scan_code) {
  return static_cast<int16_t>(kExtendedBase + scan_code);
}

struct ScanCodes {
  int plain = 0;
  int shift = 0;
  int ctrl = 0;
  int alt = 0;
};

int Pick(const ScanCodes& codes, const KeyPress& press) {
  if (press.alt) return codes.alt;
  if (press.ctrl) return codes.ctrl;
  if (press.shift) return codes.shift;
  return codes.plain;
}

// F1..F10 are 59..68 and shifted by 25, 35 and 45 with Shift, Ctrl and Alt;
// F11 and F12 came later with their own block from 133.
int FunctionScanCode(const KeyPress& press) {
  const int n = press.function_number;
  if (n >= 1 && n <= 10) return Pick({58 + n, 83 + n, 93 + n, 103 + n}, press);
  if (n == 11) return Pick({133, 135, 137, 139}, press);
  if (n == 12) return Pick({134, 136, 138, 140}, press);
  return 0;
}

struct NavigationKey {
  Key key = Key::Other;
  ScanCodes codes;
};

// The cursor block; Shift does not change its scan codes.
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {Key::Home, {71, 71, 119, 151}},
    {Key::Up, {72, 72, 141, 152}},
    {Key::PageUp, {73, 73, 132, 153}},
    {Key::Left, {75, 75, 115, 155}},
    {Key::Right, {77, 77, 116, 157}},
    {Key::End, {79, 79, 117, 159}},
    {Key::Down, {80, 80, 145, 160}},
    {Key::PageDown, {81, 81, 118, 161}},
    {Key::Insert, {82, 82, 146, 162}},
    {Key::Delete, {83, 83, 147, 163}},
}};

int NavigationScanCode(const KeyPress& press) {
  for (const NavigationKey& navigation : kNavigationKeys) {
    if (navigation.key == press.key) return Pick(navigation.codes, press);
  }
  return 0;
}

// Scan codes of the letter keys a..z on the PC keyboard, for Alt+letter.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
};

// Alt+1..Alt+9 are 120..128 and Alt+0 is 129 (the digit row's order), then
// Alt+'-' and Alt+'='.
int AltCharacterScanCode(char c) {
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  if (c >= 'a' && c <= 'z') return kLetterScanCodes[static_cast<size_t>(c - 'a')];
  return 0;
}

// Without Alt, only Ctrl+letter gives a code here (the control characters
// 1..26); plain characters come from text input.
int16_t CharacterKeyCode(const KeyPress& press) {
  if (press.alt) {
    const int scan = AltCharacterScanCode(press.character);
    return scan ? Extended(scan) : 0;
  }
  if (press.ctrl && press.character >= 'a' && press.character <= 'z' && !IsBreakKey(press)) {
    return static_cast<int16_t>(press.character - 'a' + 1);
  }
  return 0;
}

constexpr int kShiftTabScanCode = 15;

}  // namespace

bool IsBreakKey(const KeyPress& press) {
  if (!press.ctrl) return false;
  return press.key == Key::Pause || (press.key == Key::Character && press.character == 'c');
}

int16_t KeyCodeOf(const KeyPress& press) {
  switch (press.key) {
    case Key::Character: return CharacterKeyCode(press);
    case Key::Enter: return 13;
    case Key::Escape: return 27;
    case Key::Backspace: return 8;
    case Key::Tab:
      return press.shift && !press.ctrl && !press.alt ? Extended(kShiftTabScanCode) : 9;
    case Key::Function: {
      const int scan = FunctionScanCode(press);
      return scan ? Extended(scan) : 0;
    }
    case Key::Pause:
    case Key::Other: return 0;
    default: {
      const int scan = NavigationScanCode(press);
      return scan ? Extended(scan) : 0;
    }
  }
}

namespace {

// One UTF-8 character from text[at]; advances at. A malformed sequence
// yields 0, which maps to no character, and is skipped.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  if (lead < 0xC0 || lead >= 0xF8) return 0;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t value = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return 0;
    value = value << 6 | (static_cast<uint8_t>(text[at++]) & 0x3F);
  }
  return value;
}

}  // namespace

std::string Utf8ToCodePage437(std::string_view text) {
  std::string bytes;
  size_t at = 0;
  while (at < text.size()) {
    const uint8_t code = UnicodeToCodePage437(NextCodePoint(text, at));
    if (code != 0) bytes.push_back(static_cast<char>(code));
  }
  return bytes;
}

}  // namespace platform
