/*
 * Fills printf-style formats piece by piece. TryFormat copies literal text, rebuilds each
 * conversion from its flags, width and precision, binds it to the next argument by type and hands
 * it alone to fmt's sprintf. A type mismatch, a missing argument, an unknown conversion or a width
 * over kMaxWidth makes the whole result nullopt. SafeFormat tries the given format, then the
 * fallback with the same arguments, and finally returns the fallback text unfilled.
 */
#include "ui/safe_format.h"

#include <fmt/printf.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace ui {
namespace {

// The largest width or precision accepted, and the length to which string arguments are cut.
constexpr std::size_t kMaxWidth = 120;

std::optional<std::string> TryFormat(std::string_view format, const std::vector<FormatArgument>& arguments) {
  std::string out;
  std::size_t next_argument = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // One conversion: flags, width, precision, length, conversion character.
    std::string piece = "%";
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
      piece += format[j++];
    std::size_t width = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
      width = width * 10 + static_cast<std::size_t>(format[j] - '0');
      piece += format[j++];
    }
    if (j < format.size() && format[j] == '.') {
      piece += format[j++];
      std::size_t precision = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
        precision = precision * 10 + static_cast<std::size_t>(format[j] - '0');
        piece += format[j++];
      }
      // Precision counts against the same limit, so "%.200s" fails just as "%200s" does.
      width = std::max(width, precision);
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;  // lengths are ours to choose
    // Arguments left unused are not checked, so a format with fewer conversions than arguments
    // still fits. Example: "Programma %02d\n%s" with {7, "Brood"} gives "Programma 07\nBrood".
    if (j >= format.size() || width > kMaxWidth || next_argument >= arguments.size()) return std::nullopt;
    const char conversion = format[j];
    const FormatArgument& argument = arguments[next_argument++];
    // The piece is one conversion of the text's, checked above against its
    // argument; fmt's printf checks the argument's type once more as it
    // formats, and answers a mismatch with an error, never with a wrong read.
    std::string formatted;
    try {
      if (std::string_view("diouxXc").find(conversion) != std::string_view::npos) {
        const long* value = std::get_if<long>(&argument);
        if (value == nullptr) return std::nullopt;
        // 'c' also takes a long, cast to char before formatting.
        if (conversion == 'c') {
          piece += 'c';
          formatted = fmt::sprintf(piece, static_cast<char>(*value));
        } else {
          piece += conversion;
          formatted = fmt::sprintf(piece, *value);
        }
      } else if (conversion == 's') {
        const std::string* text = std::get_if<std::string>(&argument);
        if (text == nullptr) return std::nullopt;
        piece += 's';
        formatted = fmt::sprintf(piece, text->substr(0, kMaxWidth));
      } else {
        // Any other conversion character, '*' included, matches no argument kind and fails.
        return std::nullopt;
      }
    } catch (const fmt::format_error&) {
      return std::nullopt;
    }
    out += formatted;
    // The loop goes on after the conversion character.
    i = j;
  }
  return out;
}

}  // namespace

std::string SafeFormat(std::string_view format, std::initializer_list<FormatArgument> arguments,
                       std::string_view fallback) {
  const std::vector<FormatArgument> list(arguments);
  if (auto text = TryFormat(format, list)) return *text;
  if (auto text = TryFormat(fallback, list)) return *text;
  // When neither format fits the arguments, the fallback text is returned as written, with its
  // conversions unfilled.
  return std::string(fallback);
}

std::optional<std::string> FormatIfFitting(std::string_view format, std::initializer_list<FormatArgument> arguments) {
  return TryFormat(format, std::vector<FormatArgument>(arguments));
}

}  // namespace ui
