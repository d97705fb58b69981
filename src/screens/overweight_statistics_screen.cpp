#include "screens/overweight_statistics_screen.h"

#include <algorithm>
#include <vector>

#include "link/live_values.h"
#include "link/status_poll.h"
#include "screens/options_menu.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/tab_menu.h"

namespace screens {

using namespace ui;

namespace {

// Table indices: the chart box, the first bar and the first text line.
constexpr int16_t kChartBox = 2;
constexpr int16_t kFirstBar = 3;
constexpr int16_t kFirstLine = kFirstBar + unit_link::kOverweightClasses;
// The chart box is 157 high; the bars keep 10 of it free.
constexpr int kChartHeight = 157 - 10;

enum class Mode { Chart, Text };

ScreenTable BuildStatisticsTable() {
  std::vector<ScreenObject> rows = {
      ScreenObject(0, OBJ_PANEL, 84, 130, 472, 219),
      ScreenObject(327, OBJ_TITLE, 87, 133, 466, 16, 0, "Overgewicht statistiek"),
      ScreenObject(0, OBJ_BOX, 92, 155, 456, 157),
  };
  // A bar grows upward from y = 307 (its height is negative).
  for (int i = 0; i < unit_link::kOverweightClasses; ++i)
    rows.push_back(ScreenObject(0, OBJ_BAR_YELLOW, static_cast<int16_t>(97 + 9 * i), 307, 6, 0));
  for (int j = 0; j < kStatisticsLinesPerPage; ++j)
    rows.push_back(ScreenObject(0, OBJ_SPARE_LINE, 97, static_cast<int16_t>(160 + 10 * j)));
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 105, 319, 100, 20, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 215, 319, 100, 20, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 325, 319, 100, 20, KEY_F3, "F3 Tekst"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 435, 319, 100, 20, KEY_F4, "F4 Grafisch"));
  // A finger on the left half of the box turns the text a page back, on the
  // right half a page on, as PgUp and PgDown do.
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 92, 155, 228, 157, KEY_PGUP));
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 320, 155, 228, 157, KEY_PGDN));
  return ScreenTable(rows);
}

// Bars while the chart is shown, text lines while the text is; the chart box
// is drawn again under either.
void ShowMode(Mode mode) {
  ScreenTable& table = OverweightStatisticsTable();
  for (int i = 0; i < unit_link::kOverweightClasses; ++i) {
    ScreenObject& bar = table[static_cast<int16_t>(kFirstBar + i)];
    bar.type = mode == Mode::Chart ? OBJ_BAR_YELLOW : OBJ_SPARE_LINE;
    bar.redraw = 1;
  }
  for (int j = 0; j < kStatisticsLinesPerPage; ++j) {
    ScreenObject& line = table[static_cast<int16_t>(kFirstLine + j)];
    line.type = mode == Mode::Text ? OBJ_LABEL : OBJ_SPARE_LINE;
    line.redraw = 1;
  }
  table[kChartBox].redraw = 1;
}

void FillTextPage(int page) {
  ScreenTable& table = OverweightStatisticsTable();
  const auto lines = OverweightTextPage(unit_link::CurrentOverweightStatistics(), page);
  for (int j = 0; j < kStatisticsLinesPerPage; ++j) {
    ScreenObject& line = table[static_cast<int16_t>(kFirstLine + j)];
    const std::string& text = lines[static_cast<std::size_t>(j)];
    if (TextOf(line) == text) continue;
    CopyText(line.text, kMaxText, text);
    line.redraw = 1;
  }
  table[kChartBox].redraw = 1;
}

void ScaleBars() {
  ScreenTable& table = OverweightStatisticsTable();
  const auto& counts = unit_link::CurrentOverweightStatistics().counts;
  const uint32_t largest = std::max<uint32_t>(1, *std::max_element(counts.begin(), counts.end()));
  for (int i = 0; i < unit_link::kOverweightClasses; ++i)
    table[static_cast<int16_t>(kFirstBar + i)].h =
        static_cast<int16_t>(-OverweightBarHeight(counts[static_cast<std::size_t>(i)], largest));
}

// Calls fn(class index, lower bound, upper bound) for every class of the
// class table, in order.
template <typename Fn>
void ForEachTabledClass(Fn fn) {
  int index = 0;
  int lower = 0;
  for (const unit_link::OverweightClassTable& pair : unit_link::kOverweightClassTable) {
    if (pair.classes == 0) break;
    for (int i = 0; i < pair.classes; ++i, ++index) {
      fn(index, lower, lower + pair.step);
      lower += pair.step;
    }
  }
}

int TabledClassCount() {
  int count = 0;
  ForEachTabledClass([&count](int, int, int) { ++count; });
  return count;
}

}  // namespace

ScreenTable& OverweightStatisticsTable() {
  static ScreenTable table = BuildStatisticsTable();
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 620-622).
const ui::HelpTopic& OverweightStatisticsHelp() {
  static const ui::HelpTopic topic{
      620,
      {
          "Help: overgewicht statistiek",
          "Hoe vaak elk overgewicht voorkwam, als grafiek of als tabel.",
          "F3 Tekst: tabel, PgUp / PgDown: andere pagina. F4 Grafisch: grafiek. F2 Ok of Esc: terug naar testen.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage OverweightStatisticsLanguage() {
  return {"statistics",
          OverweightStatisticsTable,
          {{173, 175, {327, 203, 204}}, {6, 6, {201}}, {8, 8, {202}}},
          {service::HelpPlace(OverweightStatisticsHelp())}};
}

int OverweightBarHeight(uint32_t count, uint32_t largest) {
  if (largest == 0) return 0;
  // In 64 bits: a counter past 14 million would overflow the product in 32.
  return static_cast<int>(static_cast<uint64_t>(kChartHeight) * std::min(count, largest) / largest);
}

std::array<std::string, kStatisticsLinesPerPage> OverweightTextPage(const unit_link::OverweightStatistics& statistics,
                                                                   int page) {
  std::array<std::string, kStatisticsLinesPerPage> lines;
  const int first = page * kStatisticsLinesPerPage;
  const auto& counts = statistics.counts;
  ForEachTabledClass([&](int index, int lower, int upper) {
    if (index < first || index >= first + kStatisticsLinesPerPage) return;
    lines[static_cast<std::size_t>(index - first)] = FormatMessage(
        MSG_OVERWEIGHT_LINE,
        {static_cast<long>(lower), static_cast<long>(upper), static_cast<long>(counts[static_cast<std::size_t>(index)])});
  });
  return lines;
}

bool OverweightPageHasClasses(int page) { return page >= 0 && page * kStatisticsLinesPerPage < TabledClassCount(); }

int16_t OverweightStatisticsScreen() {
  const ui::HelpScope help(&OverweightStatisticsHelp());
  ScreenTable& table = OverweightStatisticsTable();
  ScreenTable* underneath = CurrentTable();
  Mode mode = Mode::Chart;
  int page = 0;
  ScaleBars();
  FillTextPage(page);
  ShowMode(mode);
  for (ScreenObject& object : table) object.redraw = 1;
  DrawTable(table);
  for (;;) {
    const int16_t key = ReadKey(0);
    FlushKeys();
    switch (key) {
      case KEY_F3:
        if (mode == Mode::Chart) ShowMode(mode = Mode::Text);
        break;
      case KEY_F4:
        if (mode == Mode::Text) ShowMode(mode = Mode::Chart);
        break;
      case KEY_PGDN:
        if (mode == Mode::Text && OverweightPageHasClasses(page + 1)) FillTextPage(++page);
        break;
      case KEY_PGUP:
        if (mode == Mode::Text && page >= 1) FillTextPage(--page);
        break;
      case KEY_ESC:
      case KEY_F2:
        // The table is left in chart mode, as it was found.
        if (mode == Mode::Text) ShowMode(Mode::Chart);
        DrawTabBar(OptionsMenu());
        if (underneath != nullptr) RedrawTable(*underneath);
        return KEY_ESC;
      default:
        break;
    }
    DrawTable(table);
  }
}

}  // namespace screens
