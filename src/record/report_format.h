// printf-style formatting of the reports' own texts (never of texts from
// outside: the formats are literals of the report code).
#pragma once

#include <cstdio>
#include <string>

namespace record {

template <typename... Values>
std::string ReportFormat(const char* format, Values... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace record
