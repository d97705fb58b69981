/*
 * Holds the page caption format of the program lists and renders and reads it without printf or
 * scanf. SetPageLabelFormat accepts a format only when CountIntConversions finds exactly one %d.
 * FormatPageLabel puts the page number in place of that %d, and ScanPageLabel walks the same
 * format over a caption to get the number back, so both follow whichever format was set last.
 */
#include "ui/page_label.h"

#include <cctype>

namespace ui {
namespace {

std::string page_label_format = "Pagina %d van 9";

// Counts the conversions of a format: -1 when it holds one other than %d.
int CountIntConversions(std::string_view format) {
  // Example: "Pagina %d van 9" gives 1, "%d%%" gives 1, and "%s" or a text ending in a lone '%'
  // gives -1.
  int count = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 >= format.size()) return -1;
    if (format[i + 1] == '%') {
      ++i;
    } else if (format[i + 1] == 'd') {
      ++count;
      ++i;
    } else {
      return -1;
    }
  }
  return count;
}

}  // namespace

const std::string& PageLabelFormat() { return page_label_format; }

bool SetPageLabelFormat(std::string_view format) {
  // The cut comes before the check, so a format whose %d lies past character 41 is left with none
  // and is refused.
  std::string cut(format.substr(0, 41));
  if (CountIntConversions(cut) != 1) return false;
  page_label_format = cut;
  return true;
}

std::string FormatPageLabel(int page) {
  std::string out;
  const std::string& format = page_label_format;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // %d becomes the number, any other %x gives x (so %% gives one '%'), and a lone trailing '%'
    // is copied as it is. Example: page 3 with the built-in format gives "Pagina 3 van 9".
    if (format[i] == '%' && i + 1 < format.size()) {
      out += format[i + 1] == 'd' ? std::to_string(page) : std::string(1, format[i + 1]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

int ScanPageLabel(std::string_view text) {
  // Matches like scanf: blanks in the format match any run of blanks, other
  // characters must be equal, %d reads a number after optional blanks.
  const std::string& format = page_label_format;
  std::size_t t = 0;
  for (std::size_t f = 0; f < format.size(); ++f) {
    const char c = format[f];
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (t < text.size() && std::isspace(static_cast<unsigned char>(text[t]))) ++t;
    } else if (c == '%' && f + 1 < format.size() && format[f + 1] == 'd') {
      ++f;
      while (t < text.size() && std::isspace(static_cast<unsigned char>(text[t]))) ++t;
      bool negative = false;
      if (t < text.size() && (text[t] == '-' || text[t] == '+')) negative = text[t++] == '-';
      if (t >= text.size() || !std::isdigit(static_cast<unsigned char>(text[t]))) return 0;
      int value = 0;
      // Digits stop being read once the value reaches 100000. The text after the number is never
      // compared, so "Pagina 3 xyz" still gives 3.
      while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])) && value < 100000)
        value = value * 10 + (text[t++] - '0');
      return negative ? -value : value;
    } else {
      if (c == '%' && f + 1 < format.size()) ++f;  // "%%" matches one '%'
      if (t >= text.size() || text[t] != format[f]) return 0;
      ++t;
    }
  }
  // Reached only when the format holds no %d.
  return 0;
}

}  // namespace ui
