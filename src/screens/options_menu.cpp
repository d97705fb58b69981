#include "screens/options_menu.h"

#include <array>

namespace screens {
namespace {

std::array<ui::TabEntry, 10>& Entries() {
  static std::array<ui::TabEntry, 10> entries = [] {
    std::array<ui::TabEntry, 10> initial{};
    const char* names[] = {"Wijzig", "Testen", "IJken", "Taal", "Basis", "Backup"};
    for (std::size_t i = 0; i < 6; ++i) ui::CopyText(initial[i].name, 19, names[i]);
    initial[0].state = 2;
    return initial;
  }();
  return entries;
}

}  // namespace

ui::TabMenu& OptionsMenu() {
  static ui::TabMenu menu{0, 0, 640, 480, &Entries()};
  return menu;
}

}  // namespace screens
