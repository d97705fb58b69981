/*
 * Turns a browser's request text into key codes, one line at a time. A line starting with "type "
 * gives one code per character of the rest, a single character gives its own code, and any other
 * line is looked up as a key name. Blank lines and a trailing CR are skipped. A bad line or too
 * many keys clears every code and fails the whole request.
 */
#include "platform/remote_keys.h"

#include "platform/key_script.h"
#include "platform/key_translation.h"

namespace platform {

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
  bytes = Utf8ToCodePage437(text);
  // Utf8ToCodePage437 drops characters it lacks, so a shorter result means one was lost.
  if (bytes.size() != CharacterCount(text)) return false;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

bool AppendLine(std::string_view line, std::vector<int16_t>& codes) {
  constexpr std::string_view kType = "type ";
  std::string bytes;
  if (line.substr(0, kType.size()) == kType) {
    // A bare "type " with nothing after it is not a key.
    if (line.size() == kType.size() || !TypedBytes(line.substr(kType.size()), bytes)) return false;
    for (char c : bytes) codes.push_back(static_cast<int16_t>(static_cast<unsigned char>(c)));
    return true;
  }
  if (CharacterCount(line) == 1) {
    if (!TypedBytes(line, bytes)) return false;
    codes.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[0])));
    return true;
  }
  const int16_t code = KeyCodeForName(std::string(line));
  // 0 means no key has that name.
  if (code == 0) return false;
  codes.push_back(code);
  return true;
}

}  // namespace

bool ParseRemoteKeys(std::string_view text, std::vector<int16_t>& codes, std::string& error) {
  codes.clear();
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A text without a final newline still yields its last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (!AppendLine(line, codes)) {
      error = "line " + std::to_string(number) + ": not a key";
      codes.clear();
      return false;
    }
    // Checked after each line, so an oversized request stops early; a type line counts once per
    // character.
    if (codes.size() > kMostKeysPerRequest) {
      error = "more than " + std::to_string(kMostKeysPerRequest) + " keys in one request";
      codes.clear();
      return false;
    }
  }
  return true;
}

}  // namespace platform
