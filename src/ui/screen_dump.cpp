#include "ui/screen_dump.h"

namespace ui {

std::string DumpTable(ScreenTable& table) {
  std::string out;
  for (const ScreenObject& object : table) {
    out += std::to_string(object.id) + '\t' + std::to_string(object.type) + '\t' +
           std::to_string(object.highlight) + '\t' + std::to_string(object.flag) + '\t';
    for (char c : TextOf(object)) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    out += '\n';
  }
  return out;
}

std::string DumpCurrentScreen() {
  ScreenTable* table = CurrentTable();
  return table != nullptr ? DumpTable(*table) : std::string();
}

}  // namespace ui
