#include "platform/outside_text.h"

#include "platform/code_page_437.h"

namespace platform {

namespace {

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

std::string OutsideText(std::string_view text) {
  if (const auto end = text.find('\0'); end != std::string_view::npos) text = text.substr(0, end);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) AppendUtf8(utf8, kCodePage437ToUnicode[static_cast<unsigned char>(c)]);
  return utf8;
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
