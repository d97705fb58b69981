/*
 * Draws modal pop-ups over a screen and waits for the operator's answer. ShowMessageBox copies a
 * template table holding a panel, a title, two buttons and five line slots. It fills and sizes
 * that table from the title, the body and a button kind, then reads keys until a button is chosen
 * or Esc is pressed. Afterwards it has the screen under it drawn again through the restore hooks.
 * ShowKeyPopup instead saves the pixels under a small purple notice, waits for one key and puts
 * the pixels back. The box_open flag is true only while ShowMessageBox's key loop runs.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error_stop.h"
#include "platform/graphics.h"
#include "ui/screen_hooks.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/touch.h"

namespace ui {
namespace {

// The body lines take template indices 4 to 8, one slot per line, which is why kMaxLines is 5; the
// two buttons sit at indices 2 and 3.
constexpr int16_t kFirstLineIndex = 4;
constexpr int16_t kMaxLines = 5;
constexpr int16_t kButton1Index = 2;
constexpr int16_t kButton2Index = 3;

// Index 0 is the panel, 1 the title, and 2 and 3 the buttons with ids 1 and 2. Then come one label
// and four spare lines, which become labels when the body has that many lines. ShowMessageBox
// replaces the panel's x and width and shifts the buttons' y.
ScreenTable MessageBoxTemplate() {
  return ScreenTable{
      ScreenObject(0, OBJ_PANEL, 80, 175, 490, 130),
      ScreenObject(0, OBJ_TITLE, 83, 178, 484, 16),
      ScreenObject(1, OBJ_BUTTON, 80, 264, 80, 20, 0, "   Ok"),
      ScreenObject(2, OBJ_BUTTON, 180, 264, 80, 20, 0, "Annuleren"),
      ScreenObject(0, OBJ_LABEL, 85, 224),
      ScreenObject(0, OBJ_SPARE_LINE, 85, 236),
      ScreenObject(0, OBJ_SPARE_LINE, 85, 248),
      ScreenObject(0, OBJ_SPARE_LINE, 85, 260),
      ScreenObject(0, OBJ_SPARE_LINE, 85, 272),
  };
}

// Splits at each newline and keeps at most five lines, so any text after the fifth line is
// dropped. An empty body gives one empty line, and a trailing newline gives an empty last line:
// "a\n" gives "a" and "".
std::vector<std::string> SplitBody(std::string_view body) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < static_cast<std::size_t>(kMaxLines)) {
    const std::size_t end = body.find('\n', start);
    lines.emplace_back(body.substr(start, end == std::string_view::npos ? body.size() - start : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Sets the 8x8 bitmap font before measuring, so every width is taken in the same font; that style
// stays set afterwards.
int BitmapWidth(std::string_view text) {
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, 1);
  return gfx::TextWidth(text);
}

// One row of kButtonPlans: a box kind and the message number put on each of its two buttons.
struct ButtonPlan {
  int16_t kind = 0;
  int first_text = 0;   // message of button 1, 0 = hidden
  int second_text = 0;  // message of button 2, 0 = hidden
};

// Which buttons each kind shows. Kinds not listed keep both template buttons.
constexpr ButtonPlan kButtonPlans[] = {
    {BOX_OK, MSG_OK, 0},          {BOX_YES, MSG_YES, 0},       {BOX_CANCEL, 0, MSG_CANCEL},
    {BOX_NO, 0, MSG_NO},          {BOX_OK_CANCEL, MSG_OK, MSG_CANCEL},
    {BOX_YES_NO, MSG_YES, MSG_NO},
};

// Linear search. A kind with no row, checked after the red-title part is removed, gives nullptr,
// and the template's buttons then keep their texts and places.
const ButtonPlan* PlanFor(int16_t kind) {
  for (const ButtonPlan& plan : kButtonPlans)
    if (plan.kind == kind) return &plan;
  return nullptr;
}

// Two buttons straddle centre with a 20-pixel gap: with widths of 80 and centre 320, the first
// spans 230 to 310 and the second 330 to 410. A single button is centred alone, and the other
// takes the spare-line type, so a tap on its place is not taken as a choice.
void PlaceButtons(ScreenTable& box, const ButtonPlan* plan, int centre) {
  if (plan == nullptr) return;
  ScreenObject& first = box[kButton1Index];
  ScreenObject& second = box[kButton2Index];
  if (plan->first_text != 0) CopyText(first.text, kMaxText, MessageText(plan->first_text));
  if (plan->second_text != 0) CopyText(second.text, kMaxText, MessageText(plan->second_text));
  if (plan->first_text != 0 && plan->second_text != 0) {
    first.x = static_cast<int16_t>(centre - first.w - 10);
    second.x = static_cast<int16_t>(centre + 10);
    return;
  }
  ScreenObject& shown = plan->first_text != 0 ? first : second;
  ScreenObject& hidden = plan->first_text != 0 ? second : first;
  shown.x = static_cast<int16_t>(centre - shown.w / 2);
  hidden.type = OBJ_SPARE_LINE;
}

// The width the buttons need beside the widest body line: both buttons plus the 20-pixel gap, or
// the one shown. With no plan, only the lines count.
int ContentWidth(const ScreenTable& box, const ButtonPlan* plan, int widest_line) {
  if (plan == nullptr) return widest_line;
  const int first = box[kButton1Index].w;
  const int second = box[kButton2Index].w;
  if (plan->first_text != 0 && plan->second_text != 0) return std::max(widest_line, first + second + 20);
  return std::max(widest_line, plan->first_text != 0 ? first : second);
}

// Built once and kept, so texts a language puts into it stay between calls. Its x and width start
// at 0, and each ShowKeyPopup sets them.
ScreenTable& KeyPopup() {
  static ScreenTable popup{
      ScreenObject(0, OBJ_PANEL_PURPLE, 0, 100, 0, 48),
      ScreenObject(308, OBJ_LABEL_PURPLE, 0, 116, 0, 16, 0, "Te melden"),
      ScreenObject(kKeyPromptText, OBJ_LABEL_PURPLE, 0, 132, 0, 16, 0, "Geef een toets"),
  };
  return popup;
}

}  // namespace

namespace {
// Set just before the key loop of ShowMessageBox and cleared before the screen under the box is
// restored.
bool box_open = false;
}  // namespace

bool MessageBoxOpen() { return box_open; }

int16_t ShowMessageBox(ScreenTable& under, std::string_view title, std::string_view body, int16_t kind) {
  // A fresh copy of the template on every call: nothing of one box survives
  // into the next.
  static ScreenTable box = MessageBoxTemplate();
  box = MessageBoxTemplate();

  const std::vector<std::string> lines = SplitBody(body);
  int widest_line = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ScreenObject& line = box[static_cast<int16_t>(kFirstLineIndex + i)];
    CopyText(line.text, kMaxText, lines[i]);
    line.type = OBJ_LABEL;
    widest_line = std::max(widest_line, BitmapWidth(line.text));
  }
  // Each body line adds 12 pixels, the spacing of the line slots. Three lines grow the panel from
  // 130 to 166 high and move the buttons from y 264 to 300.
  const auto grow = static_cast<int16_t>(12 * lines.size());
  box[0].h = static_cast<int16_t>(box[0].h + grow);
  box[kButton1Index].y = static_cast<int16_t>(box[kButton1Index].y + grow);
  box[kButton2Index].y = static_cast<int16_t>(box[kButton2Index].y + grow);

  // Kinds from 128 up ask for a red title. Removing 128 leaves the button kind, so BOX_YES_NO +
  // BOX_RED_TITLE (140) becomes 12.
  if (kind >= BOX_RED_TITLE) {
    box[1].type = OBJ_TITLE_RED;
    kind = static_cast<int16_t>(kind - BOX_RED_TITLE);
  }
  const ButtonPlan* plan = PlanFor(kind);
  // Twenty pixels of margin are added to the wider of the content and the title.
  const int width = std::max(ContentWidth(box, plan, widest_line), BitmapWidth(title)) + 20;

  // The panel is centred on x 320 and the title is inset 3 pixels on each side. For a width of 200
  // the panel starts at 220, and the title starts at 223 with width 194; centre comes to 320.
  box[0].x = static_cast<int16_t>(320 - width / 2);
  box[0].w = static_cast<int16_t>(width);
  box[1].x = static_cast<int16_t>(320 - width / 2 + 3);
  box[1].w = static_cast<int16_t>(width - 6);
  CopyText(box[1].text, kMaxText, title);
  const int centre = box[0].x + width / 2;
  for (std::size_t i = 0; i < lines.size(); ++i)
    box[static_cast<int16_t>(kFirstLineIndex + i)].x = static_cast<int16_t>(centre - widest_line / 2);
  PlaceButtons(box, plan, centre);

  DrawTable(box);
  // Focus starts on the first button after index 1, the title; finding none ends in ErrorStop.
  int16_t focused = NextObject(box, 1, OBJ_BUTTON);
  if (focused < 0 || box[focused].type != OBJ_BUTTON) platform::ErrorStop("Message without a button");
  // Every question asks before something that changes the machine or loses
  // work (start a program, delete one, zero a count, end the console, a
  // backup or restore, the firmware), so it starts on "Nee" (or "Annuleer"):
  // an Enter typed ahead, or pressed without reading, does nothing.
  if (kind == BOX_YES_NO || kind == BOX_OK_CANCEL) focused = kButton2Index;
  DrawFocusFrame(box[focused]);

  // Esc leaves this at 2 whatever buttons are shown, so callers that test for 1 treat Esc as the
  // refusing answer.
  int16_t result = 2;
  box_open = true;
  for (;;) {
    const int16_t key = ReadKey(0);
    if (key == KEY_TAB || key == KEY_SHIFT_TAB || key == KEY_LEFT || key == KEY_RIGHT) {
      // The button losing focus is drawn again before the frame moves to the next button.
      box[focused].redraw = 1;
      DrawTable(box);
      const bool forward = key == KEY_TAB || key == KEY_RIGHT;
      focused = forward ? NextObject(box, focused, OBJ_BUTTON) : PrevObject(box, focused, OBJ_BUTTON);
      DrawFocusFrame(box[focused]);
    } else if (key == KEY_ENTER) {
      result = box[focused].id;
      break;
    } else if (const int16_t tapped = key == KEY_TAP ? TappedIndex(box) : -1; tapped >= 0) {
      // A finger on a button chooses it, as Enter on it would.
      if (box[tapped].type == OBJ_BUTTON) {
        result = box[tapped].id;
        break;
      }
    } else if (key == KEY_ESC) {
      break;
    }
  }
  // Cleared before the restore, so screens drawn again by the hooks see no box open.
  box_open = false;
  RestoreScreenUnder(under);
  return result;
}

void RestoreScreenUnder(ScreenTable& under) { RunRestoreHooks(under); }

ScreenTable& KeyPopupTable() { return KeyPopup(); }

// Sizes the panel from the two texts at 8 pixels per character, with 8 pixels of margin on each
// side, and centres each part across 639. For "Fout" (a = 32) and "Geef een toets" (b = 112), the
// panel is 128 wide at x 255. The pixels under it are saved first and put back after the key, and
// the table current on entry is made current again.
int16_t ShowKeyPopup(std::string_view text) {
  ScreenTable* remembered = CurrentTable();
  ScreenTable& popup = KeyPopup();
  SetObjectText(popup, 308, text);
  const int a = 8 * static_cast<int>(TextOf(FindObject(popup, 308)).size());
  const int b = 8 * static_cast<int>(TextOf(FindObject(popup, kKeyPromptText)).size());
  const int c = std::max(a, b) + 16;
  popup[0].x = static_cast<int16_t>((639 - c) / 2);
  popup[0].w = static_cast<int16_t>(c);
  ScreenObject& first = FindObject(popup, 308);
  first.x = static_cast<int16_t>((639 - a) / 2);
  first.w = static_cast<int16_t>(a);
  ScreenObject& second = FindObject(popup, kKeyPromptText);
  second.x = static_cast<int16_t>((639 - b) / 2);
  second.w = static_cast<int16_t>(b);
  for (ScreenObject& object : popup) object.redraw = 1;

  const ScreenObject& panel = popup[0];
  const int left = Scaled(panel.x);
  const int top = Scaled(panel.y);
  const gfx::Image saved =
      gfx::GetImage(left, top, left + Scaled(panel.w), top + Scaled(panel.h));
  DrawTable(popup);
  const int16_t key = ReadKey(0);
  // Keys left after the one read are dropped, so extra presses do not reach the screen underneath.
  FlushKeys();
  gfx::PutImage(saved);
  SetCurrentTable(remembered);
  return key;
}

// Only button id 1, "Ja", gives true; "Nee", Esc and any other answer give false.
bool LeaveDroppingEdits(ScreenTable& under) {
  return ShowMessageBox(under, MessageText(MSG_ATTENTION), MessageText(MSG_LEAVE_LOSES_EDITS),
                        BOX_YES_NO + BOX_RED_TITLE) == 1;
}

// The value's name becomes the first body line, shown with one Ok button under a red title.
void ShowValueNotWritten(ScreenTable& under, std::string_view what) {
  const std::string body = std::string(what) + "\nniet geschreven naar WEEGUNIT";
  ShowMessageBox(under, MessageText(MSG_ERROR_TITLE), body, BOX_OK + BOX_RED_TITLE);
}

}  // namespace ui
