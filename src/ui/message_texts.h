// The message table: texts 256 to 317 used by message boxes, status lines
// and questions. Built-in Dutch defaults; a language file replaces them by
// number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/message_table.h"
#include "ui/safe_format.h"

namespace ui {

// The table itself lives in formats (the link reads it too).
using formats::kFirstMessage;
using formats::kFirstNotice;
using formats::kLastMessage;
using formats::kLastNotice;
using formats::MessageText;
using formats::NoticeNumbers;
using formats::PrepareMessageTable;
using formats::SetMessageText;

// A message used as a format (for example 275, "Programma %02d\n%s\nopstarten?"),
// filled safely: when a language's text does not fit the arguments, the
// built-in text is used.
std::string FormatMessage(int number, std::initializer_list<FormatArgument> arguments);

// "Invoer niet geldig" with, on a second line, the lowest and the highest
// value allowed, as the field writes them.
std::string InvalidInputText(std::string_view lowest, std::string_view highest);

// Numbers the code refers to by name.
constexpr int MSG_OK = 256;
constexpr int MSG_CANCEL = 257;
constexpr int MSG_YES = 258;
constexpr int MSG_NO = 259;
constexpr int MSG_ERROR_TITLE = 273;
constexpr int MSG_INVALID_INPUT = 274;
constexpr int MSG_START_PROGRAM = 275;
constexpr int MSG_ATTENTION = 276;
constexpr int MSG_LINK_ERROR = 277;
constexpr int MSG_OVERWEIGHT_LINE = 304;
constexpr int MSG_LANE = 305;
constexpr int MSG_HAND_ONLY = 308;
constexpr int MSG_DELETE_PROGRAM = 309;
// The service password typed was not the password.
constexpr int MSG_WRONG_PASSWORD = 420;
// Under MSG_INVALID_INPUT: the lowest and highest value the field takes.
constexpr int MSG_ALLOWED_RANGE = 421;
// A screen's "Toepassen": every changed value went out, or the sequence
// stopped at a value that did not.
constexpr int MSG_APPLIED = 422;
constexpr int MSG_NOT_ALL_APPLIED = 423;
// The "Taal" tab's "Toepassen": the language's name, loaded or not.
constexpr int MSG_LANGUAGE_LOADED = 424;
constexpr int MSG_LANGUAGE_NOT_LOADED = 425;
constexpr int MSG_SAVED_NOW_HAND = 440;
constexpr int MSG_END_LOSES_EDITS = 441;
constexpr int MSG_LEAVE_LOSES_EDITS = 445;
constexpr int MSG_UNIT_UNREACHABLE = 460;
// A command refused by the queue: "Weegunit niet bereikbaar: niets verzonden".
constexpr int MSG_NOTHING_SENT = 461;
// Under the running program: the unit's set weight is not the program's.
constexpr int MSG_UNIT_RUNS_ANOTHER_PROGRAM = 462;

}  // namespace ui
