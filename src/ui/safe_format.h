// printf-style formatting of texts that a language file may replace. Such a
// text is outside input, so it is never handed to printf as a format: each
// conversion is checked against its argument, and a text whose conversions do
// not fit the arguments falls back to the built-in one.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ui {

using FormatArgument = std::variant<long, std::string>;

// Integers match d, i, u, o, x, X and c; texts match s. Flags, a width and a
// precision are allowed (no '*'); %% gives a '%'.
std::string SafeFormat(std::string_view format, std::initializer_list<FormatArgument> arguments,
                       std::string_view fallback);

// The format filled with the arguments, or nullopt when its conversions do
// not fit them (for a language text that has no built-in text to fall back
// on: the caller keeps what it showed).
std::optional<std::string> FormatIfFitting(std::string_view format, std::initializer_list<FormatArgument> arguments);

}  // namespace ui
