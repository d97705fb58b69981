// Moving between the tabs of a tab menu with Tab and Shift+Tab while some of
// its named tabs have no screen yet.
#include "ui/tab_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ui/key_codes.h"

namespace ui {
namespace {

int16_t AnyScreen(int16_t) { return KEY_ESC; }

// The six tabs of the options menu; the ones marked false have no screen.
class TabMoves : public testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"Wijzig", "Testen", "IJken", "Taal", "Basis", "Backup"};
    const bool built[] = {true, true, true, false, true, false};
    for (std::size_t i = 0; i < 6; ++i) {
      CopyText(entries[i].name, 19, names[i]);
      if (!built[i]) continue;
      entries[i].handler = AnyScreen;
      entries[i].page = &page;
    }
  }

  void Activate(std::size_t index) {
    for (TabEntry& entry : entries) entry.state = 0;
    entries[index].state = 2;
  }

  std::string Active() const {
    for (const TabEntry& entry : entries)
      if (entry.state == 2) return entry.name;
    return "none";
  }

  ScreenTable page{ScreenObject(1, OBJ_LABEL, 10, 10, 0, 0, 0, "x")};
  std::array<TabEntry, 10> entries{};
  TabMenu menu{0, 0, 640, 480, &entries};
};

TEST_F(TabMoves, TabGoesToTheNextTabThatHasAScreen) {
  struct Case {
    std::size_t from;
    const char* after_tab;
  };
  // "Taal" has no screen and is passed over; "Backup" has none either and
  // nothing with a screen follows it, so "Basis" stays (there is no wrap).
  for (const Case& c : {Case{0, "Testen"}, Case{1, "IJken"}, Case{2, "Basis"}, Case{4, "Basis"}}) {
    Activate(c.from);
    page[0].redraw = 0;
    EXPECT_EQ(TabMenuKey(menu, KEY_TAB), 1);
    EXPECT_EQ(Active(), c.after_tab) << "from " << entries[c.from].name;
    EXPECT_EQ(page[0].redraw, Active() != entries[c.from].name ? 1 : 0) << "from " << entries[c.from].name;
  }
}

TEST_F(TabMoves, TabStopsAtAnEmptyEntry) {
  // A screen after a gap in the row is not a tab of the menu.
  CopyText(entries[7].name, 19, "Extra");
  entries[7].handler = AnyScreen;
  entries[7].page = &page;
  Activate(4);
  EXPECT_EQ(TabMenuKey(menu, KEY_TAB), 1);
  EXPECT_EQ(Active(), "Basis");
}

TEST_F(TabMoves, ShiftTabGoesOneTabBack) {
  Activate(4);
  EXPECT_EQ(TabMenuKey(menu, KEY_SHIFT_TAB), 1);
  EXPECT_EQ(Active(), "Taal");
  Activate(0);
  EXPECT_EQ(TabMenuKey(menu, KEY_SHIFT_TAB), 1);
  EXPECT_EQ(Active(), "Wijzig");
}

}  // namespace
}  // namespace ui
