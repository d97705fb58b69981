#include "ui/screen_dump.h"

#include "platform/outside_text.h"

namespace ui {

std::string DumpTable(ScreenTable& table) {
  std::string out;
  for (const ScreenObject& object : table) {
    out += std::to_string(object.id) + '\t' + std::to_string(object.type) + '\t' +
           std::to_string(object.highlight) + '\t' + std::to_string(object.flag) + '\t';
    // A field under a star mask shows (and dumps) a star for each character,
    // so that a typed password never reaches a file.
    const std::string_view mask(object.format);
    const std::string_view text = TextOf(object);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (i < mask.size() && mask[i] == '*') {
        out += '*';
      } else if (c == '\n') {
        out += "\\n";
      } else {
        // Every other byte as the character the screen draws for it, so a
        // tab or a control byte can never break the line into other fields.
        out += platform::Utf8FromCodePage437(std::string_view(&text[i], 1));
      }
    }
    out += '\n';
  }
  return out;
}

std::string DumpCurrentScreen() {
  ScreenTable* table = CurrentTable();
  return table != nullptr ? DumpTable(*table) : std::string();
}

}  // namespace ui
