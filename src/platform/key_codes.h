// The DOS KeyCodes the console reads, each key named once: characters are
// their code page 437 code (1..255), an extended key is 400 + the scan code
// the BIOS reported for it with Shift, Ctrl or Alt held (F1 is 459, Up 472,
// Alt+1 520). The window's key translation, the key script, the browser's key
// lists and the screens' key constants all take their codes from this table.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct NamedKey {
  std::string_view name;
  int16_t code = 0;
};

// clang-format off
inline constexpr NamedKey kNamedKeys[] = {
    {"Backspace", 8}, {"Tab", 9}, {"Enter", 13}, {"Esc", 27}, {"Space", 32}, {"Shift+Tab", 415},

    {"F1", 459},       {"F2", 460},       {"F3", 461},       {"F4", 462},       {"F5", 463},
    {"F6", 464},       {"F7", 465},       {"F8", 466},       {"F9", 467},       {"F10", 468},
    {"Shift+F1", 484}, {"Shift+F2", 485}, {"Shift+F3", 486}, {"Shift+F4", 487}, {"Shift+F5", 488},
    {"Shift+F6", 489}, {"Shift+F7", 490}, {"Shift+F8", 491}, {"Shift+F9", 492}, {"Shift+F10", 493},
    {"Ctrl+F1", 494},  {"Ctrl+F2", 495},  {"Ctrl+F3", 496},  {"Ctrl+F4", 497},  {"Ctrl+F5", 498},
    {"Ctrl+F6", 499},  {"Ctrl+F7", 500},  {"Ctrl+F8", 501},  {"Ctrl+F9", 502},  {"Ctrl+F10", 503},
    {"Alt+F1", 504},   {"Alt+F2", 505},   {"Alt+F3", 506},   {"Alt+F4", 507},   {"Alt+F5", 508},
    {"Alt+F6", 509},   {"Alt+F7", 510},   {"Alt+F8", 511},   {"Alt+F9", 512},   {"Alt+F10", 513},
    // F11 and F12 came later, with a block of their own.
    {"F11", 533},      {"F12", 534},      {"Shift+F11", 535}, {"Shift+F12", 536},
    {"Ctrl+F11", 537}, {"Ctrl+F12", 538}, {"Alt+F11", 539},   {"Alt+F12", 540},

    // The cursor block; Shift does not change it. "Insert" and "Delete" are
    // other spellings of Ins and Del.
    {"Home", 471},      {"Up", 472},      {"PgUp", 473},      {"Left", 475},      {"Right", 477},
    {"End", 479},       {"Down", 480},    {"PgDn", 481},      {"Ins", 482},       {"Del", 483},
    {"Insert", 482},    {"Delete", 483},
    {"Ctrl+Home", 519}, {"Ctrl+Up", 541}, {"Ctrl+PgUp", 532}, {"Ctrl+Left", 515}, {"Ctrl+Right", 516},
    {"Ctrl+End", 517},  {"Ctrl+Down", 545}, {"Ctrl+PgDn", 518}, {"Ctrl+Ins", 546}, {"Ctrl+Del", 547},
    {"Alt+Home", 551},  {"Alt+Up", 552},  {"Alt+PgUp", 553},  {"Alt+Left", 555},  {"Alt+Right", 557},
    {"Alt+End", 559},   {"Alt+Down", 560}, {"Alt+PgDn", 561}, {"Alt+Ins", 562},   {"Alt+Del", 563},

    // The digit row with Alt, in its order, then the letters by their scan codes.
    {"Alt+1", 520}, {"Alt+2", 521}, {"Alt+3", 522}, {"Alt+4", 523}, {"Alt+5", 524}, {"Alt+6", 525},
    {"Alt+7", 526}, {"Alt+8", 527}, {"Alt+9", 528}, {"Alt+0", 529}, {"Alt+-", 530}, {"Alt+=", 531},
    {"Alt+Q", 416}, {"Alt+W", 417}, {"Alt+E", 418}, {"Alt+R", 419}, {"Alt+T", 420}, {"Alt+Y", 421},
    {"Alt+U", 422}, {"Alt+I", 423}, {"Alt+O", 424}, {"Alt+P", 425},
    {"Alt+A", 430}, {"Alt+S", 431}, {"Alt+D", 432}, {"Alt+F", 433}, {"Alt+G", 434}, {"Alt+H", 435},
    {"Alt+J", 436}, {"Alt+K", 437}, {"Alt+L", 438},
    {"Alt+Z", 444}, {"Alt+X", 445}, {"Alt+C", 446}, {"Alt+V", 447}, {"Alt+B", 448}, {"Alt+N", 449},
    {"Alt+M", 450},
};
// clang-format on

// Not keys: a finger or mouse button going down on the screen, moving while
// down, and coming up again, delivered through the key queue like keys (so
// that whatever holds or drops keys holds or drops them too) with the screen
// point where it happened (keyboard.h, LastPointerPoint). No key name gives
// them.
inline constexpr int16_t kPointerDownCode = 990;
inline constexpr int16_t kPointerUpCode = 991;
inline constexpr int16_t kPointerMoveCode = 992;
constexpr bool IsPointerCode(int16_t code) {
  return code == kPointerDownCode || code == kPointerUpCode || code == kPointerMoveCode;
}

// A point of the screen in its pixels (0..639 x 0..479, or 0..799 x 0..599).
struct ScreenPoint {
  int x = 0;
  int y = 0;
};

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The code of a key name in any case ("F2", "alt+5"); a single character is
// its own code. 0 for a name that is no key.
constexpr int16_t KeyCodeNamed(std::string_view name) {
  if (name.size() == 1) return static_cast<int16_t>(static_cast<unsigned char>(name[0]));
  for (const NamedKey& key : kNamedKeys)
    if (SameNameIgnoringCase(key.name, name)) return key.code;
  return 0;
}

// A key the program names: a name missing from the table does not compile.
consteval int16_t KeyCode(std::string_view name) {
  const int16_t code = KeyCodeNamed(name);
  if (code == 0) throw "no such key in kNamedKeys";
  return code;
}

}  // namespace platform
