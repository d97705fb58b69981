// A translator's message source: UTF-8 text, one message a line as
// "number<TAB>text". Lines starting with '#' and empty lines are comments.
// The text is kept as written, escapes included ("\n" a line break, "\p" the
// end of the text, "\r", "\\" one backslash); the console resolves them when
// it reads the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgc {

struct SourceMessage {
  uint16_t number = 0;
  std::string text;  // code page 437, escapes as written
  int line = 0;      // in the source, from 1
};

struct ParsedSource {
  std::vector<SourceMessage> messages;  // in source order, duplicates kept
  std::string error;                    // "line N: ..." when the source is refused
  std::vector<std::string> warnings;    // duplicate numbers
};

ParsedSource ParseMessageSource(std::string_view source);

}  // namespace msgc
