/*
 * Parses a message source line by line into code page 437 messages. Each accepted line needs a
 * number, a tab, and text that converts and fits the length limit. The first line that fails stops
 * parsing, and the messages gathered so far are returned with a "line N: ..." error. A repeated
 * number only adds a warning naming the line that first used it, and both copies are kept.
 */
#include "message_source.h"

#include <map>

#include "code_page_text.h"
#include "formats/message_file_format.h"

namespace msgc {
namespace {

std::string AtLine(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The number before the tab: digits only, 1 to 65534.
bool ParseNumber(std::string_view digits, uint16_t& number) {
  // Refusing more than five digits before accumulating keeps value far from overflow. Leading
  // zeros count as digits, so "00012" is 12 while "000012" is refused.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > formats::kLastMessageNumber) return false;
  number = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

ParsedSource ParseMessageSource(std::string_view source) {
  ParsedSource parsed;
  std::map<uint16_t, int> first_line;
  int line_number = 0;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    // A last line without a newline ends at source.size(). A trailing newline adds no empty line,
    // because start then equals size and the loop stops.
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a source saved with CR LF
    if (line.empty() || line.front() == '#') continue;

    const std::size_t tab = line.find('\t');
    SourceMessage message;
    message.line = line_number;
    // Only the first tab splits the line, and any further tabs belong to the text. A number
    // followed by spaces instead of a tab is refused.
    if (tab == std::string_view::npos || !ParseNumber(line.substr(0, tab), message.number)) {
      parsed.error = AtLine(line_number, "expected a message number 1 to 65534, a tab and the text");
      return parsed;
    }
    const CodePageResult text = Utf8ToCodePage437(line.substr(tab + 1));
    if (!text.problem.empty()) {
      parsed.error = AtLine(line_number, text.problem);
      return parsed;
    }
    // The limit counts converted bytes, not UTF-8 bytes, so "é" counts as one character. Escapes
    // are kept as written, so "\n" counts as two.
    if (text.bytes.size() > static_cast<std::size_t>(formats::kMaxDecodedCharacters)) {
      parsed.error = AtLine(line_number, "the text has more than 255 characters");
      return parsed;
    }
    message.text = text.bytes;
    // emplace keeps the line of the first occurrence, so every later duplicate's warning names
    // that earliest line.
    if (const auto [at, fresh] = first_line.emplace(message.number, line_number); !fresh) {
      parsed.warnings.push_back(AtLine(line_number, "message " + std::to_string(message.number) +
                                                        " again; the console takes the one of line " +
                                                        std::to_string(at->second)));
    }
    parsed.messages.push_back(std::move(message));
    // The check runs after the push, so the error fires on the first message beyond
    // kMaxIndexEntries.
    if (parsed.messages.size() > static_cast<std::size_t>(formats::kMaxIndexEntries)) {
      parsed.error = AtLine(line_number, "more than 4095 messages");
      return parsed;
    }
  }
  return parsed;
}

}  // namespace msgc
