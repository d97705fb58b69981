// Moving between the tabs of a tab menu with Tab and Shift+Tab.
#include "ui/tab_menu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/key_codes.h"

namespace {

int16_t Handler(int16_t) { return 0; }

ui::ScreenTable& Page() {
  static ui::ScreenTable page({ui::ScreenObject(1, ui::OBJ_BUTTON, 10, 10, 50, 20, 0, "x")});
  return page;
}

// Tabs named "0".."5"; only those listed have their screen.
std::array<ui::TabEntry, 10> Entries(std::initializer_list<int> with_screen) {
  std::array<ui::TabEntry, 10> entries{};
  for (int i = 0; i < 6; ++i) std::snprintf(entries[static_cast<std::size_t>(i)].name, 20, "%d", i);
  for (int i : with_screen) {
    entries[static_cast<std::size_t>(i)].handler = Handler;
    entries[static_cast<std::size_t>(i)].page = &Page();
  }
  entries[0].state = 2;
  return entries;
}

int Active(const std::array<ui::TabEntry, 10>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].state == 2) return static_cast<int>(i);
  return -1;
}

TEST(TabMenu, TabPassesOverTabsWithoutTheirScreenAndStopsAtTheLast) {
  auto entries = Entries({0, 5});
  ui::TabMenu menu{0, 0, 640, 480, &entries};
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_TAB), 1);
  EXPECT_EQ(Active(entries), 5);
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_TAB), 1);  // no wrap-round
  EXPECT_EQ(Active(entries), 5);

  auto all = Entries({0, 1, 2, 3, 4, 5});
  ui::TabMenu full{0, 0, 640, 480, &all};
  for (int expected = 1; expected <= 5; ++expected) {
    ui::TabMenuKey(full, ui::KEY_TAB);
    EXPECT_EQ(Active(all), expected);
  }
  ui::TabMenuKey(full, ui::KEY_TAB);
  EXPECT_EQ(Active(all), 5);
}

TEST(TabMenu, ShiftTabStepsBackOneEntryAndStaysOnTheFirst) {
  auto entries = Entries({0, 5});
  entries[0].state = 0;
  entries[5].state = 2;
  ui::TabMenu menu{0, 0, 640, 480, &entries};
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_SHIFT_TAB), 1);
  EXPECT_EQ(Active(entries), 4);
  entries[4].state = 0;
  entries[0].state = 2;
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_SHIFT_TAB), 1);
  EXPECT_EQ(Active(entries), 0);
}

TEST(TabMenu, OtherKeysLeaveTheMenu) {
  auto entries = Entries({0});
  ui::TabMenu menu{0, 0, 640, 480, &entries};
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_F2), 0);
  EXPECT_EQ(ui::TabMenuKey(menu, ui::KEY_ESC), 0);
  EXPECT_EQ(Active(entries), 0);
}

}  // namespace
