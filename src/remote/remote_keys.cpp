#include "remote/remote_keys.h"

#include "platform/key_codes.h"
#include "platform/outside_text.h"

namespace remote {

namespace {

// Characters of a UTF-8 text: every byte that does not continue one.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The text as code page 437 bytes, or false when a character has no place
// there or is a control character (those keys go by name).
bool TypedBytes(std::string_view text, std::string& bytes) {
  bytes = platform::Utf8ToCodePage437(text);
  if (bytes.size() != CharacterCount(text)) return false;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

// The keys that end the console at any key wait. A browser never ends it:
// the one who stands at the machine decides that.
constexpr char kEndKey = '@';
constexpr char kCtrlC = 3;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The name of a key on the line that would end the console, or empty. The
// characters typed are looked for in the UTF-8 text itself: no byte of a
// longer character is an ASCII one.
std::string EndingKeyOn(std::string_view line, std::string_view typed) {
  const std::string name = Lower(line);
  for (const char* ctrl_c : {"ctrl+c", "ctrl-c"})
    if (name == ctrl_c) return "Ctrl-C";
  for (const char* ctrl_break : {"ctrl+break", "ctrl-break", "ctrl+pause", "ctrl-pause", "break", "pause"})
    if (name == ctrl_break) return "Ctrl-Break";
  if (typed.find(kEndKey) != std::string_view::npos) return "'@'";
  if (typed.find(kCtrlC) != std::string_view::npos) return "Ctrl-C";
  return {};
}

// A pixel number of the largest screen: digits only, below the limit.
bool PixelNumber(std::string_view text, int limit, int16_t& value) {
  if (text.empty() || text.size() > 3) return false;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number >= limit) return false;
  value = static_cast<int16_t>(number);
  return true;
}

// The point of a finger's line: the word, a space and "X Y"; false when
// the line is no such line.
bool FingerPoint(std::string_view line, std::string_view word, int16_t& x, int16_t& y) {
  if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ') return false;
  const std::string_view point = line.substr(word.size() + 1);
  const std::size_t space = point.find(' ');
  return space != std::string_view::npos && PixelNumber(point.substr(0, space), 800, x) &&
         PixelNumber(point.substr(space + 1), 600, y);
}

// Empty when the line's keys were added; otherwise why not. `pressed`: a
// finger was put down on the line before and waits to be lifted on this
// one.
std::string AppendLine(std::string_view line, std::vector<int16_t>& codes, bool& pressed) {
  constexpr std::string_view kType = "type ";
  constexpr std::string_view kNotAKey = "not a key";
  int16_t x = 0;
  int16_t y = 0;
  const bool release = FingerPoint(line, "release", x, y);
  if (pressed != release)
    return pressed ? "a press is followed by its release on the next line" : "a release without its press";
  if (release) {
    codes.insert(codes.end(), {platform::kPointerUpCode, x, y});
    pressed = false;
    return {};
  }
  if (FingerPoint(line, "press", x, y)) {
    codes.insert(codes.end(), {platform::kPointerDownCode, x, y});
    pressed = true;
    return {};
  }
  if (FingerPoint(line, "tap", x, y)) {
    codes.insert(codes.end(), {platform::kPointerDownCode, x, y, platform::kPointerUpCode, x, y});
    return {};
  }
  const bool typed = line.substr(0, kType.size()) == kType;
  const std::string_view text = typed ? line.substr(kType.size()) : line;
  if (const std::string key = EndingKeyOn(line, typed || CharacterCount(line) == 1 ? text : std::string_view());
      !key.empty())
    return key + " ends the console; keys from the browser never end it";
  std::string checked;
  if (typed) {
    if (text.empty() || !TypedBytes(text, checked)) return std::string(kNotAKey);
    for (char c : checked) codes.push_back(static_cast<int16_t>(static_cast<unsigned char>(c)));
    return {};
  }
  if (CharacterCount(line) == 1) {
    if (!TypedBytes(line, checked)) return std::string(kNotAKey);
    codes.push_back(static_cast<int16_t>(static_cast<unsigned char>(checked[0])));
    return {};
  }
  const int16_t code = platform::KeyCodeNamed(line);
  if (code == 0) return std::string(kNotAKey);
  codes.push_back(code);
  return {};
}

}  // namespace

bool ParseRemoteKeys(std::string_view text, std::vector<int16_t>& codes, std::string& error) {
  codes.clear();
  int number = 0;
  bool pressed = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (const std::string why = AppendLine(line, codes, pressed); !why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      codes.clear();
      return false;
    }
    if (codes.size() > kMostKeysPerRequest) {
      error = "more than " + std::to_string(kMostKeysPerRequest) + " keys in one request";
      codes.clear();
      return false;
    }
  }
  if (pressed) {
    // A request never leaves a finger on the screen.
    error = "line " + std::to_string(number) + ": a press is followed by its release on the next line";
    codes.clear();
    return false;
  }
  return true;
}

}  // namespace remote
