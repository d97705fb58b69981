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

}  // namespace platform
