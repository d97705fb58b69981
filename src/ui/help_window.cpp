#include "ui/help_window.h"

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

// One window for every help, the same size on every screen, so that a box
// opened over it (the question of '@') lies inside it.
constexpr int16_t kLeft = 20;
constexpr int16_t kTop = 30;
constexpr int16_t kWidth = 600;
constexpr int16_t kHeight = 420;
constexpr int16_t kFirstLineY = 62;
constexpr int16_t kLineStep = 12;
constexpr int16_t kTitleIndex = 1;
constexpr int16_t kFirstLineIndex = 2;
constexpr int16_t kClosingIndex = kFirstLineIndex + static_cast<int16_t>(kHelpLines);

const HelpTopic* scope_topic = nullptr;
bool window_open = false;

std::map<uint16_t, std::string>& LanguageTexts() {
  static std::map<uint16_t, std::string> texts;
  return texts;
}

ScreenTable BuildWindow() {
  std::vector<ScreenObject> rows{
      ScreenObject(0, OBJ_PANEL, kLeft, kTop, kWidth, kHeight),
      ScreenObject(0, OBJ_TITLE, kLeft + 3, kTop + 3, kWidth - 6, 16),
  };
  for (std::size_t i = 0; i <= kHelpLines; ++i) {
    const auto y = static_cast<int16_t>(i < kHelpLines ? kFirstLineY + kLineStep * i : kTop + kHeight - 24);
    rows.push_back(ScreenObject(0, OBJ_SPARE_LINE, kLeft + 12, y));
  }
  return ScreenTable(std::move(rows));
}

// Splits at the line breaks of the text, then between words, so that no
// line is longer than the window holds (a longer word is cut).
void AppendWrapped(std::vector<std::string>& lines, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    do {
      if (paragraph.size() <= kHelpLineChars) {
        lines.emplace_back(paragraph);
        break;
      }
      std::size_t cut = paragraph.rfind(' ', kHelpLineChars);
      if (cut == std::string_view::npos || cut == 0) cut = kHelpLineChars;
      lines.emplace_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut);
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    } while (!paragraph.empty());
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void PutText(ScreenObject& object, std::string_view text, int16_t type) {
  CopyText(object.text, kMaxText, text);
  object.type = type;
  object.redraw = 1;
}

}  // namespace

HelpScope::HelpScope(const HelpTopic* topic) : hidden_(scope_topic) { scope_topic = topic; }
HelpScope::~HelpScope() { scope_topic = hidden_; }

void SetHelpText(uint16_t number, std::string_view text) {
  if (number < kFirstHelpMessage || number > kLastHelpMessage) return;
  LanguageTexts()[number] = std::string(text.substr(0, kMaxHelpText));
}

std::string HelpText(const HelpTopic& topic, uint16_t number) {
  if (const auto found = LanguageTexts().find(number); found != LanguageTexts().end()) return found->second;
  if (number == kHelpClosingLine) return kClosingLineBuiltIn;
  if (number < topic.first || number > topic.last()) return {};
  return topic.built_in[number - topic.first];
}

void ResetHelpTexts() { LanguageTexts().clear(); }

std::vector<std::string> HelpWindowLines(const HelpTopic& topic) {
  std::vector<std::string> lines;
  for (uint16_t number = static_cast<uint16_t>(topic.first + 1); number <= topic.last(); ++number)
    AppendWrapped(lines, HelpText(topic, number));
  if (lines.size() > kHelpLines) lines.resize(kHelpLines);
  return lines;
}

ScreenTable& HelpWindowTable() {
  static ScreenTable table = BuildWindow();
  return table;
}

bool HelpWindowOpen() { return window_open; }

void ShowHelpWindow(const HelpTopic& topic) {
  ScreenTable& window = HelpWindowTable();
  window = BuildWindow();
  PutText(window[kTitleIndex], HelpText(topic, topic.first), OBJ_TITLE);
  const std::vector<std::string> lines = HelpWindowLines(topic);
  for (std::size_t i = 0; i < lines.size(); ++i)
    PutText(window[static_cast<int16_t>(kFirstLineIndex + i)], lines[i], OBJ_LABEL);
  PutText(window[kClosingIndex], HelpText(topic, kHelpClosingLine), OBJ_LABEL_BLUE);

  // A box over the window (the question before '@' ends the console) is
  // covered by drawing the window again.
  static const bool restore_added = [] {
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
  const int top = Scaled(kTop);
  const gfx::Image saved = gfx::GetImage(left, top, left + Scaled(kWidth), top + Scaled(kHeight));
  window_open = true;
  RedrawTable(window);
  for (;;) {
    const int16_t key = ReadKey(0);
    if (key == KEY_ESC || key == KEY_F1) break;
  }
  FlushKeys();
  window_open = false;
  gfx::PutImage(saved);
  SetCurrentTable(shown);
}

bool OpenHelpOfScreen() {
  if (window_open || scope_topic == nullptr) return false;
  ShowHelpWindow(*scope_topic);
  return true;
}

}  // namespace ui
