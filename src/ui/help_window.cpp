/*
 * Shows the F1 help window over the current screen and keeps track of which help F1 opens.
 * ShowHelpWindow rebuilds the window's table, wraps the topic's messages into lines through
 * TopicLines and WrapHelpText, and sizes and centres the panel. It saves the pixels the panel will
 * cover, reads keys until Esc, F1 or one of the topic's keys, then puts back the pixels and the
 * current table. HelpScope objects chain through scope_topic: each keeps the topic it hides and
 * restores it at its end, so scopes must end in the reverse order of their start. window_open
 * keeps OpenHelpOfScreen from opening a second window while one waits, and language texts in the
 * map take the place of the built-in ones.
 */
#include "ui/help_window.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/graphics.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"

namespace ui {
namespace {

constexpr const char* kClosingLineBuiltIn = "Esc of F1: terug naar het scherm";

// The window stands in the middle of the screen, as high as its lines need
// but never lower than a message box, so that a box opened over it (the
// question of '@') lies inside it.
constexpr int16_t kLeft = 20;
constexpr int16_t kWidth = 600;
constexpr int16_t kMinHeight = 260;
constexpr int16_t kFirstLineOffset = 32;  // below the top: the title bar
constexpr int16_t kLineStep = 12;
constexpr int16_t kMessageGap = 4;        // between the lines of two messages
constexpr int16_t kClosingOffset = 24;    // above the bottom: the closing line
constexpr int16_t kTitleIndex = 1;
constexpr int16_t kFirstLineIndex = 2;
// Table order: 0 the panel, 1 the title, then kHelpLines line rows, then the closing line, then
// one row for each key button.
constexpr int16_t kClosingIndex = kFirstLineIndex + static_cast<int16_t>(kHelpLines);
constexpr int16_t kFirstKeyIndex = kClosingIndex + 1;
// The row of the topic's keys, above the closing line.
constexpr int16_t kKeyRowHeight = 30;
constexpr int16_t kKeyWidth = 80;
constexpr int16_t kKeyHeight = 22;
constexpr int16_t kKeyPitch = 88;

// The topic of the innermost HelpScope; null when there is no scope or the innermost scope has no
// topic.
const HelpTopic* scope_topic = nullptr;
bool window_open = false;

std::map<uint16_t, std::string>& LanguageTexts() {
  static std::map<uint16_t, std::string> texts;
  return texts;
}

ScreenTable BuildWindow() {
  std::vector<ScreenObject> rows{ScreenObject(0, OBJ_PANEL, kLeft, 0, kWidth, 0),
                                 ScreenObject(0, OBJ_TITLE, kLeft + 3, 0, kWidth - 6, 16)};
  // The "<=" adds one row more than kHelpLines, and that extra row is the closing line at
  // kClosingIndex.
  for (std::size_t i = 0; i <= kHelpLines; ++i) rows.push_back(ScreenObject(0, OBJ_SPARE_LINE, kLeft + 12, 0));
  for (std::size_t i = 0; i < kMaxHelpKeys; ++i) rows.push_back(ScreenObject(0, OBJ_SPARE_LINE, kLeft + 12, 0));
  return ScreenTable(std::move(rows));
}

// The lines of the topic's messages, each with whether it starts a message.
struct HelpLine {
  std::string text;
  bool starts_message = false;
};
std::vector<HelpLine> TopicLines(const HelpTopic& topic) {
  std::vector<HelpLine> lines;
  // Starts after `first`, because that message is the title.
  for (uint16_t number = static_cast<uint16_t>(topic.first + 1); number <= topic.last(); ++number) {
    bool first = true;
    for (std::string& line : WrapHelpText(HelpText(topic, number))) {
      lines.push_back({std::move(line), first});
      first = false;
    }
  }
  // Lines past kHelpLines have no row in the table, so a long topic loses its last lines, even in
  // the middle of a message.
  if (lines.size() > kHelpLines) lines.resize(kHelpLines);
  return lines;
}

void PutText(ScreenObject& object, std::string_view text, int16_t type) {
  CopyText(object.text, kMaxText, text);
  object.type = type;
  object.redraw = 1;
}

}  // namespace

std::vector<std::string> WrapHelpText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    // An empty paragraph, such as two line breaks in a row or an empty text, still yields one
    // empty line, because the do loop runs at least once.
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    do {
      if (paragraph.size() <= kHelpLineChars) {
        lines.emplace_back(paragraph);
        break;
      }
      // Finds the last blank at index 70 or before. With no blank, or a blank only at the front,
      // the line is cut hard at 70; a 75-letter word gives lines of 70 and 5.
      std::size_t cut = paragraph.rfind(' ', kHelpLineChars);
      if (cut == std::string_view::npos || cut == 0) cut = kHelpLineChars;
      std::size_t line_end = cut;
      while (line_end > 0 && paragraph[line_end - 1] == ' ') --line_end;
      lines.emplace_back(paragraph.substr(0, line_end));
      paragraph.remove_prefix(cut);
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    } while (!paragraph.empty());
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Keeps the enclosing topic in hidden_ so the destructor can put it back.
HelpScope::HelpScope(const HelpTopic* topic) : hidden_(scope_topic) { scope_topic = topic; }
HelpScope::~HelpScope() { scope_topic = hidden_; }

void SetHelpText(uint16_t number, std::string_view text) {
  // Numbers outside 520..699 are ignored, and texts longer than 255 characters are cut.
  if (number < kFirstHelpMessage || number > kLastHelpMessage) return;
  LanguageTexts()[number] = std::string(text.substr(0, kMaxHelpText));
}

std::string HelpText(const HelpTopic& topic, uint16_t number) {
  // A language text wins over the built-in one, the closing line's included; a number outside the
  // topic with no language text gives an empty string.
  if (const auto found = LanguageTexts().find(number); found != LanguageTexts().end()) return found->second;
  if (number == kHelpClosingLine) return kClosingLineBuiltIn;
  if (number < topic.first || number > topic.last()) return {};
  return topic.built_in[number - topic.first];
}

ScreenTable& HelpWindowTable() {
  static ScreenTable table = BuildWindow();
  return table;
}

int16_t ShowHelpWindow(const HelpTopic& topic) {
  ScreenTable& window = HelpWindowTable();
  // Rebuilding turns the rows of an earlier, longer topic back into spare lines.
  window = BuildWindow();
  const std::vector<HelpLine> lines = TopicLines(topic);
  int lines_height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    lines_height += kLineStep + (i > 0 && lines[i].starts_message ? kMessageGap : 0);
  const std::size_t key_count = std::min(topic.keys.size(), kMaxHelpKeys);
  const int key_row = key_count > 0 ? kKeyRowHeight : 0;
  const auto height =
      static_cast<int16_t>(std::max<int>(kMinHeight, kFirstLineOffset + lines_height + key_row + kClosingOffset + 12));
  const auto top = static_cast<int16_t>((480 - height) / 2);
  window[0].y = top;
  window[0].h = height;
  window[kTitleIndex].y = static_cast<int16_t>(top + 3);
  PutText(window[kTitleIndex], HelpText(topic, topic.first), OBJ_TITLE);
  int y = top + kFirstLineOffset;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].starts_message) y += kMessageGap;
    ScreenObject& line = window[static_cast<int16_t>(kFirstLineIndex + i)];
    line.y = static_cast<int16_t>(y);
    PutText(line, lines[i].text, OBJ_LABEL);
    y += kLineStep;
  }
  window[kClosingIndex].y = static_cast<int16_t>(top + height - kClosingOffset);
  PutText(window[kClosingIndex], HelpText(topic, kHelpClosingLine), OBJ_LABEL_BLUE);
  for (std::size_t i = 0; i < key_count; ++i) {
    ScreenObject& button = window[static_cast<int16_t>(kFirstKeyIndex + i)];
    button = ScreenObject(0, OBJ_BUTTON, static_cast<int16_t>(kLeft + 12 + kKeyPitch * static_cast<int>(i)),
                          static_cast<int16_t>(top + height - kClosingOffset - key_row), kKeyWidth, kKeyHeight,
                          topic.keys[i].key, topic.keys[i].caption);
  }

  // A box over the window (the question before '@' ends the console) is
  // covered by drawing the window again.
  static const bool restore_added = [] {
    // Registered only once, by the static below; it answers true, and redraws, only for this
    // window's table.
    AddRestoreHook([](ScreenTable& under) {
      if (&under != &HelpWindowTable()) return false;
      RedrawTable(under);
      return true;
    });
    return true;
  }();
  (void)restore_added;

  ScreenTable* shown = CurrentTable();
  const int left = Scaled(kLeft);
  const int top_pixel = Scaled(top);
  const gfx::Image saved = gfx::GetImage(left, top_pixel, left + Scaled(kWidth), top_pixel + Scaled(height));
  window_open = true;
  RedrawTable(window);
  int16_t chosen = KEY_NONE;
  for (;;) {
    const int16_t key = ReadKey(0);
    // F1 gets here because OpenHelpOfScreen refuses while window_open is set, and closing by key
    // answers KEY_NONE.
    if (key == KEY_ESC || key == KEY_F1) break;
    const auto is_key = [key](const HelpKey& help_key) { return help_key.key == key; };
    // Only the first key_count keys count, those that have a button.
    if (std::any_of(topic.keys.begin(), topic.keys.begin() + static_cast<std::ptrdiff_t>(key_count), is_key)) {
      chosen = key;
      break;
    }
  }
  FlushKeys();
  window_open = false;
  gfx::PutImage(saved);
  SetCurrentTable(shown);
  return chosen;
}

bool OpenHelpOfScreen(int16_t& chosen) {
  chosen = KEY_NONE;
  // A false answer leaves F1 to the key reader's caller.
  if (window_open || scope_topic == nullptr) return false;
  chosen = ShowHelpWindow(*scope_topic);
  return true;
}

}  // namespace ui
