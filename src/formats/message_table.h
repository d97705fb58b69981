// The message table: texts 256 to 317 used by message boxes, status lines
// and questions, and the console's own notices (400 to 799). Built-in Dutch
// defaults; a language file replaces them by number. Kept here, below the
// screens and the link, so that the link's texts (the status line, the
// units' sources) and the screens' read one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace formats {

constexpr int kFirstMessage = 256;
constexpr int kLastMessage = 317;

// The console's own notices (what a screen tells the operator beyond the
// original texts: a value not read yet, a write refused, ...), numbers 400
// to 799 in blocks of twenty. Only the numbers with a built-in text are in
// use; a language file replaces them by number as it does the messages above.
constexpr int kFirstNotice = 400;
constexpr int kLastNotice = 799;
// The notice numbers in use, ascending.
std::vector<int> NoticeNumbers();

// The text of a message or notice number; empty for numbers outside both
// tables.
const std::string& MessageText(int number);
// The built-in text of a number, whatever a language put in its place;
// nullptr for numbers outside both tables.
const char* BuiltInText(int number);
// Replaces a message (cut to 80 characters); other numbers are ignored.
void SetMessageText(int number, std::string_view text);
// Puts every message back to its built-in text.
void PrepareMessageTable();

}  // namespace formats
