// Between the translator's UTF-8 and the code page 437 bytes a message file
// stores. Every byte 1..255 has its PC character (1..31 and 127 the
// graphic characters the video ROM drew for them); byte 0 has none, since it
// would end a text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace msgc {

struct CodePageResult {
  std::string bytes;         // code page 437
  std::string problem;       // empty when every character converted
};

// Converts UTF-8 text; on the first character without a code page 437 form
// (or bytes that are not UTF-8) the problem names it.
CodePageResult Utf8ToCodePage437(std::string_view utf8);

// Code page 437 bytes as UTF-8.
std::string CodePage437ToUtf8(std::string_view bytes);

}  // namespace msgc
