// Messages used as formats: filled safely, the built-in text standing in for
// a language's text whose conversions do not fit the arguments.
#include "ui/message_texts.h"

namespace ui {

std::string FormatMessage(int number, std::initializer_list<FormatArgument> arguments) {
  const char* built_in = formats::BuiltInText(number);
  if (built_in == nullptr) return {};
  return SafeFormat(MessageText(number), arguments, built_in);
}

std::string InvalidInputText(std::string_view lowest, std::string_view highest) {
  return MessageText(MSG_INVALID_INPUT) + "\n" +
         FormatMessage(MSG_ALLOWED_RANGE, {std::string(lowest), std::string(highest)});
}

}  // namespace ui
