/*
 * Converts text between code page 437 bytes and UTF-8, and cleans UTF-8 for storage or display.
 * Every UTF-8 reader goes through DecodeUtf8, which accepts only well-formed sequences. Each
 * caller steps past a refused byte one byte at a time and puts '?', nothing, U+FFFD or an escape
 * in its place. Code page bytes map to Unicode through kCodePage437ToUnicode, and back by
 * searching that same table.
 */
#include "platform/outside_text.h"

#include <cstdio>
#include <optional>

#include "platform/code_page_437.h"

namespace platform {

namespace {

// U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string_view UpToNul(std::string_view text) {
  if (const auto end = text.find('\0'); end != std::string_view::npos) return text.substr(0, end);
  return text;
}

// The code point that starts at `at` and how many bytes it takes; nullopt
// for a byte that starts no well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF included).
struct Decoded {
  char32_t code_point;
  std::size_t size;
};

// at must lie inside text. C0 80 decodes to 0, below the two-byte smallest 0x80, and is refused as
// overlong. ED A0 80 gives the surrogate 0xD800. A lead byte of F5 passes the mask but yields a
// value past 0x10FFFF.
std::optional<Decoded> DecodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t size = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before any continuation byte is read.
  if (text.size() - at < size) return std::nullopt;
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Decoded{value, size};
}

// The code page's byte for a character, the graphic characters of 1..31
// and 127 included (a stored text gives back the bytes it came from).
uint8_t CodePage437Byte(char32_t code_point) {
  // Printable ASCII skips the scan. Any other code point takes the first code from 1 to 255 whose
  // entry matches.
  if (code_point >= 0x20 && code_point <= 0x7E) return static_cast<uint8_t>(code_point);
  for (int code = 1; code <= 0xFF; ++code) {
    if (kCodePage437ToUnicode[code] == code_point) return static_cast<uint8_t>(code);
  }
  return '?';
}

}  // namespace

std::string OutsideText(std::string_view text) {
  // A NUL ends the text and trailing spaces are dropped, so "AB  \0xy" gives "AB".
  text = UpToNul(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return Utf8FromCodePage437(text);
}

std::string Utf8FromCodePage437(std::string_view text) {
  // Cut here too for direct callers. The reserve is a lower bound, since each byte gives at least
  // one UTF-8 byte.
  text = UpToNul(text);
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) AppendUtf8(utf8, kCodePage437ToUnicode[static_cast<unsigned char>(c)]);
  return utf8;
}

std::string CodePage437FromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = DecodeUtf8(text, at);
    if (!decoded) {
      bytes.push_back('?');
      ++at;
      continue;
    }
    bytes.push_back(static_cast<char>(CodePage437Byte(decoded->code_point)));
    at += decoded->size;
  }
  return bytes;
}

// Typed text keeps only what a keyboard types in the code page (see
// UnicodeToCodePage437); anything else, malformed bytes included, is dropped.
std::string Utf8ToCodePage437(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = DecodeUtf8(text, at);
    if (!decoded) {
      ++at;
      continue;
    }
    // UnicodeToCodePage437 returns 0 for what it does not keep, so such characters vanish rather
    // than turn into '?'.
    if (const uint8_t code = UnicodeToCodePage437(decoded->code_point); code != 0) bytes.push_back(static_cast<char>(code));
    at += decoded->size;
  }
  return bytes;
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = DecodeUtf8(text, at);
    if (!decoded) {
      // Each bad byte becomes one U+FFFD, while well-formed sequences are copied unchanged.
      AppendUtf8(valid, 0xFFFD);
      ++at;
      continue;
    }
    valid.append(text.substr(at, decoded->size));
    at += decoded->size;
  }
  return valid;
}

std::string VisibleControls(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = DecodeUtf8(text, at);
    const std::size_t size = decoded ? decoded->size : 1;
    const char32_t code_point = decoded ? decoded->code_point : 0xFFFD;
    // C0 controls, DEL and C1 controls become \xNN of their code point, so C2 85 shows as \x85. A
    // malformed byte carries 0xFFFD, which is not a control, and falls to the next branch.
    if (code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point < 0xA0)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code_point));
      visible += escape;
    } else if (!decoded) {
      AppendUtf8(visible, 0xFFFD);
    } else {
      visible.append(text.substr(at, size));
    }
    at += size;
  }
  return visible;
}

}  // namespace platform
