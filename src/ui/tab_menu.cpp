#include "ui/tab_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/render.h"

namespace ui {
namespace {

constexpr int kWhite = 7;
constexpr int kBlack = 8;
constexpr int kLightGrey = 15;

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

void ThinLine(int colour, int x1, int y1, int x2, int y2) {
  gfx::SetColor(colour);
  gfx::Line(x1, y1, x2, y2);
}

void ThinArc(int colour, int x, int y, int start, int end, int radius) {
  gfx::SetColor(colour);
  gfx::Arc(x, y, start, end, radius);
}

// One tab: left edge x, bottom y, width w, height h. An active tab is raised
// by four pixels and has no base line, so it opens into the page below.
void DrawTab(int x, int y, int w, int h, const char* name, bool active) {
  const int t = y - h;
  const int corner = active ? t - 1 : t + 3;
  const int top = active ? t - 4 : t;
  gfx::SetLineStyle(gfx::LineStyle::Solid, 1);
  ThinLine(kBlack, x, y, x, corner);
  ThinLine(kBlack, x + 1, y, x + 1, corner);
  ThinArc(kBlack, x + 3, corner, 90, 180, 2);
  ThinArc(kBlack, x + 3, corner, 90, 180, 3);
  ThinLine(kWhite, x + 3, top, x + w - 3, top);
  ThinLine(kWhite, x + 3, top + 1, x + w - 3, top + 1);
  ThinArc(kWhite, x + w - 3, corner, 0, 90, 2);
  ThinArc(kWhite, x + w - 3, corner, 0, 90, 3);
  ThinLine(kWhite, x + w - 1, y, x + w - 1, corner);
  ThinLine(kWhite, x + w, y, x + w, corner);
  if (!active) {
    ThinLine(kWhite, x, y + 1, x + w, y + 1);
    ThinLine(kWhite, x, y + 2, x + w, y + 2);
  }
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 1);
  gfx::SetColor(kBlack);
  // Ten pixels in from the left edge, as the tabs always had it; a name
  // too long for that ("Production") moves left to stay inside its tab.
  const int room = w - 4 - gfx::TextWidth(name);
  gfx::OutTextXY(x + std::clamp(room, 3, 10), y - 11, name);
}

// Ninety pixels a tab (of the 640-pixel screen), narrower when that many
// tabs would run past the menu's right edge.
double TabPitch(const TabMenu& menu) {
  int named = 0;
  if (menu.entries != nullptr)
    for (const TabEntry& entry : *menu.entries) named += entry.name[0] != '\0' ? 1 : 0;
  constexpr double kMargin = 10.0;
  return named == 0 ? 90.0 : std::min(90.0, std::floor((menu.w - 2 * kMargin) / named));
}

// The menu whose tab's screen runs now, and the tab a finger chose.
TabMenu* running_menu = nullptr;
int16_t chosen_tab = -1;

// The tab of drawn position `drawn` (0 = leftmost): left edge, bottom, width
// and height, as DrawTabBar draws it.
struct TabPlace {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};
TabPlace PlaceOfTab(const TabMenu& menu, int drawn) {
  const double s = ScaleFactor();
  const double pitch = TabPitch(menu);
  return TabPlace{Trunc(pitch * s * drawn + 10 * s), Trunc(40 * s), Trunc(pitch * s), Trunc(20 * s)};
}

bool HasScreen(const TabEntry& entry) { return entry.page != nullptr && entry.handler != nullptr; }

}  // namespace

void DrawTabBar(TabMenu& menu) {
  const double s = ScaleFactor();
  const int x = Scaled(menu.x);
  const int y = Scaled(menu.y);
  const int w = Scaled(menu.w);
  const int h = Scaled(menu.h);
  gfx::SetFillColor(kLightGrey);
  gfx::Bar(x + 3, y + 3, x + w - 3, y + h - 3);
  gfx::SetColor(kBlack);
  gfx::SetLineStyle(gfx::LineStyle::Solid, 3);
  gfx::Rectangle(x + 1, y + 1, x + w - 1, y + h - 1);
  gfx::SetLineStyle(gfx::LineStyle::Solid, 1);
  ThinLine(kWhite, x + 1, y + 1, x + w - 1, y + 1);
  ThinLine(kWhite, x + 2, y + 2, x + w - 2, y + 2);
  ThinLine(kWhite, x + w - 2, y + 2, x + w - 2, y + h - 2);
  ThinLine(kWhite, x + w - 1, y + 1, x + w - 1, y + h - 1);
  gfx::SetColor(kBlack);
  gfx::Rectangle(x, y, x + w, y + h);

  const double pitch = TabPitch(menu);
  int drawn = 0;
  if (menu.entries != nullptr) {
    for (TabEntry& entry : *menu.entries) {
      if (entry.name[0] == '\0') continue;
      const TabPlace place = PlaceOfTab(menu, drawn);
      DrawTab(place.x, place.y, place.w, place.h, entry.name, entry.state != 0);
      ++drawn;
    }
  }
  const int base_start = Trunc(pitch * s * drawn + 10 * s);
  ThinLine(kWhite, base_start, Trunc(40 * s + 1), x + w - 3, Trunc(40 * s + 1));
  ThinLine(kWhite, base_start, Trunc(40 * s + 2), x + w - 3, Trunc(40 * s + 2));
}

int16_t RunActiveTab(TabMenu& menu) {
  // The last handler's result is kept between calls, as the menu always had it.
  static int16_t result = 0;
  DrawTabBar(menu);
  if (menu.entries == nullptr) return result;
  for (int16_t i = 0; i < static_cast<int16_t>(menu.entries->size()); ++i) {
    TabEntry& entry = (*menu.entries)[static_cast<std::size_t>(i)];
    if (entry.state != 2) continue;
    if (entry.page != nullptr)
      for (ScreenObject& object : *entry.page) object.redraw = 1;
    if (entry.handler != nullptr) {
      TabMenu* outer = running_menu;
      running_menu = &menu;
      result = entry.handler(i);
      running_menu = outer;
      break;
    }
  }
  return result;
}

int16_t TabMenuKey(TabMenu& menu, int16_t key) {
  if (menu.entries == nullptr) return 0;
  auto& entries = *menu.entries;
  auto mark_page = [](TabEntry& entry) {
    if (entry.page != nullptr)
      for (ScreenObject& object : *entry.page) object.redraw = 1;
  };
  switch (key) {
    case KEY_TAB:
      // A tab chosen by a finger: straight there.
      if (chosen_tab >= 0 && static_cast<std::size_t>(chosen_tab) < entries.size() &&
          HasScreen(entries[static_cast<std::size_t>(chosen_tab)])) {
        for (TabEntry& entry : entries) entry.state = 0;
        entries[static_cast<std::size_t>(chosen_tab)].state = 2;
        mark_page(entries[static_cast<std::size_t>(chosen_tab)]);
        chosen_tab = -1;
        return 1;
      }
      for (std::size_t i = 0; i < 9; ++i) {
        if (entries[i].state != 2) continue;
        // A named tab without a screen of its own (one this console does not
        // have yet) is passed over; an empty entry ends the row of tabs.
        for (std::size_t j = i + 1; j < entries.size() && entries[j].name[0] != '\0'; ++j) {
          TabEntry& next = entries[j];
          if (next.page == nullptr || next.handler == nullptr) continue;
          entries[i].state = 0;
          next.state = 2;
          mark_page(next);
          break;
        }
        break;
      }
      return 1;
    case KEY_SHIFT_TAB:
      for (std::size_t i = 1; i < 10; ++i) {
        if (entries[i].state != 2) continue;
        entries[i].state = 0;
        entries[i - 1].state = 2;
        mark_page(entries[i - 1]);
        break;
      }
      return 1;
    case KEY_ESC:
      if (menu.on_leave != nullptr) menu.on_leave();
      return 0;
    default:
      return 0;
  }
}

int16_t TabUnderPoint(platform::ScreenPoint point) {
  if (running_menu == nullptr || running_menu->entries == nullptr) return -1;
  int drawn = 0;
  for (std::size_t i = 0; i < running_menu->entries->size(); ++i) {
    const TabEntry& entry = (*running_menu->entries)[i];
    if (entry.name[0] == '\0') continue;
    const TabPlace place = PlaceOfTab(*running_menu, drawn++);
    // An active tab stands four pixels higher.
    const int top = place.y - place.h - (entry.state != 0 ? 4 : 0);
    if (point.x >= place.x && point.x <= place.x + place.w && point.y >= top && point.y <= place.y)
      return HasScreen(entry) && entry.state != 2 ? static_cast<int16_t>(i) : -1;
  }
  return -1;
}

void ChooseTab(int16_t entry) { chosen_tab = entry; }

}  // namespace ui
