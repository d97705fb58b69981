/*
 * Converts text between UTF-8 and code page 437 bytes, both ways through the one table
 * platform::kCodePage437ToUnicode. Utf8ToCodePage437 decodes one code point at a time with
 * NextCodePoint and finds its byte by a reverse search in the table. It stops at the first fault
 * and reports it in problem. CodePage437ToUtf8 maps each byte forward through the table and
 * encodes the result with AppendUtf8.
 */
#include "code_page_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/code_page_437.h"

namespace msgc {
namespace {

// The search starts at 1, so a code point in no entry, U+0000 included, gives 0, which the caller
// takes as having no code page form.
uint8_t CodePageByte(char32_t code_point) {
  for (int code = 1; code <= 0xFF; ++code)
    if (platform::kCodePage437ToUnicode[static_cast<std::size_t>(code)] == code_point) return static_cast<uint8_t>(code);
  return 0;
}

// One code point from UTF-8 at `at`, which moves past it; nullopt for bytes
// that are not well-formed UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<uint8_t>(utf8[at]);
  int length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A lead byte that promises more bytes than remain, such as E2 as the last byte, fails here
  // before any read past the end.
  if (at + static_cast<std::size_t>(length) > utf8.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(utf8[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // Indexed by sequence length, this rejects overlong forms: C1 81 decodes to 0x41, which is below
  // 0x80, so it fails.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kShortest[length] || code_point > 0x10FFFF) return std::nullopt;
  at += static_cast<std::size_t>(length);
  return code_point;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

CodePageResult Utf8ToCodePage437(std::string_view utf8) {
  CodePageResult result;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // The 1-based position of the code point's first byte, taken before NextCodePoint moves at
    // past it.
    const std::size_t column = at + 1;
    const std::optional<char32_t> code_point = NextCodePoint(utf8, at);
    // Each fault returns at once with problem set, and bytes keeps only the text converted before
    // it.
    if (!code_point) {
      result.problem = "bytes that are not UTF-8 at byte " + std::to_string(column) + " of the text";
      return result;
    }
    const uint8_t byte = CodePageByte(*code_point);
    if (byte == 0) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*code_point));
      result.problem = std::string("character ") + name + " has no code page 437 form";
      return result;
    }
    result.bytes += static_cast<char>(byte);
  }
  return result;
}

std::string CodePage437ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) AppendUtf8(out, platform::kCodePage437ToUnicode[static_cast<uint8_t>(c)]);
  return out;
}

}  // namespace msgc
