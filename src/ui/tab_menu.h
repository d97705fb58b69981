// The tab menu of the options screen: a window with up to ten named tabs,
// each running its own screen.
#pragma once

#include <array>
#include <cstdint>

#include "platform/key_codes.h"
#include "ui/screen_object.h"

namespace ui {

using TabHandler = int16_t (*)(int16_t entry_index);

struct TabEntry {
  char name[20] = {};  // empty = no tab
  int16_t state = 0;   // 2 = the active tab
  TabHandler handler = nullptr;
  ScreenTable* page = nullptr;
};

struct TabMenu {
  int16_t x = 0;
  int16_t y = 0;
  int16_t w = 0;
  int16_t h = 0;
  std::array<TabEntry, 10>* entries = nullptr;
  // Runs when Esc leaves the menu (the screens below it then want their
  // status page again).
  void (*on_leave)() = nullptr;
};

void DrawTabBar(TabMenu& menu);
// Draws the bar and runs the active tab's handler; returns its KeyCode.
int16_t RunActiveTab(TabMenu& menu);
// Moves the active tab on Tab / Shift+Tab (Tab passes over a named tab that
// has no screen); 1 keeps the menu open, 0 leaves.
int16_t TabMenuKey(TabMenu& menu, int16_t key);

// A finger on the tab bar (touch.h): while a tab's screen runs, the entry
// whose tab lies under the screen point, or -1.
int16_t TabUnderPoint(platform::ScreenPoint point);
// The next Tab that TabMenuKey takes goes to this entry rather than the next
// one (-1: to the next one again). A tab without a screen is not chosen.
void ChooseTab(int16_t entry);

}  // namespace ui
