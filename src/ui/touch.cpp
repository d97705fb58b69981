#include "ui/touch.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/graphics.h"

#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keypad.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/tab_menu.h"

namespace ui {
namespace {

// The flash of a tap on nothing: black, then white inside it.
constexpr int kFlashOuter = 8;
constexpr int kFlashInner = 7;

enum class TargetKind { None, Key, Program, Object, Tab, Dismiss };

// What lies under a point: the kind, the table and object (or the tab).
struct Target {
  TargetKind kind = TargetKind::None;
  ScreenTable* table = nullptr;
  int16_t index = -1;  // the object, or the tab's entry
  bool operator==(const Target& other) const {
    return kind == other.kind && table == other.table && index == other.index;
  }
};

// What a finger went down on, the button it holds down (drawn turned over)
// while it is on it, and whether that is so now.
struct Pressed {
  Target target;
  const ScreenObject* button = nullptr;
  bool on_button = false;
};

Pressed pressed;
Target tapped;

// A tap on nothing, to be flashed, and the flash showing.
struct TapFlash {
  bool pending = false;
  platform::ScreenPoint point{};
  std::optional<gfx::Image> covered;
  int64_t until_ms = 0;
};
TapFlash flash;

bool IsButton(const ScreenObject& object) { return object.type == OBJ_BUTTON || object.type == OBJ_BUTTON_PURPLE; }
bool IsField(const ScreenObject& object) {
  return object.type == OBJ_EDIT || object.type == OBJ_CHECK || object.type == OBJ_SIGN;
}
bool IsProgramKey(int16_t key) { return key >= KEY_ALT_1 && key <= KEY_ALT_0; }

// Whether the point lies on the object as it is drawn (a check box is drawn
// 17 x 20 whatever its size in the table).
bool Covers(const ScreenObject& object, platform::ScreenPoint point) {
  const int w = object.type == OBJ_CHECK ? 17 : object.w;
  const int h = object.type == OBJ_CHECK ? 20 : object.h;
  if (w <= 0 || h <= 0) return false;
  const int left = Scaled(object.x);
  const int top = Scaled(object.y);
  return point.x >= left && point.x <= left + Scaled(w) && point.y >= top && point.y <= top + Scaled(h);
}

bool IsLabel(const ScreenObject& object) {
  return object.type == OBJ_LABEL || object.type == OBJ_LABEL_PURPLE || object.type == OBJ_LABEL_BLUE;
}

// The bitmap font's characters are 8 x 8.
constexpr int kCharacterSize = 8;
// A check box's label stands on the box's row: its text 7 below the box's
// top, in the 20 rows of the box.
constexpr int kLabelBelowBoxTop = 7;
constexpr int kBoxWidth = 17;
constexpr int kBoxHeight = 20;
// The most room between a box and the label that stands right of it.
constexpr int kLabelAfterBoxGap = 13;

bool OnRowOf(const ScreenObject& box, const ScreenObject& label) {
  return box.type == OBJ_CHECK && std::abs(box.y + kLabelBelowBoxTop - label.y) <= 3;
}

// Whether the point lies on the label's row where its text is drawn (the
// box's height, so that a finger may land a little above or below the
// letters).
bool CoversLabelText(const ScreenObject& label, platform::ScreenPoint point) {
  const int width = static_cast<int>(TextOf(label).size()) * kCharacterSize;
  if (width == 0) return false;
  const int top = label.y - kLabelBelowBoxTop;
  return point.x >= Scaled(label.x) && point.x <= Scaled(label.x + width) && point.y >= Scaled(top) &&
         point.y <= Scaled(top + kBoxHeight);
}

// The check box a label names, so that a finger on the words ticks the box
// as it would on the small box itself: the box just before the label on its
// row, or else the first box after the label's text on its row with no other
// object between them. -1 for a label of no box.
int16_t BoxOfLabel(const ScreenTable& table, const ScreenObject& label) {
  const int text_end = label.x + static_cast<int>(TextOf(label).size()) * kCharacterSize;
  int16_t after = -1;
  for (int16_t i = 0; i < static_cast<int16_t>(table.size()); ++i) {
    const ScreenObject& box = table[i];
    if (!OnRowOf(box, label)) continue;
    const int gap_before = label.x - (box.x + kBoxWidth);
    if (gap_before >= 0 && gap_before <= kLabelAfterBoxGap) return i;
    if (box.x >= text_end && (after < 0 || box.x < table[after].x)) after = i;
  }
  if (after < 0) return -1;
  for (int16_t i = 0; i < static_cast<int16_t>(table.size()); ++i) {
    const ScreenObject& other = table[i];
    if (&other == &label || &other == &table[after] || other.w <= 0) continue;
    const bool on_row = other.y < label.y + kCharacterSize && other.y + other.h > label.y;
    if (on_row && other.x >= text_end && other.x < table[after].x) return -1;
  }
  return after;
}

TargetKind KindOf(const ScreenObject& object) {
  // A touch area without a key is the screen's to answer (KEY_TAP).
  if (object.type == OBJ_TOUCH_AREA) return object.key != 0 ? TargetKind::Key : TargetKind::Object;
  if (IsField(object)) return TargetKind::Object;
  if (!IsButton(object)) return TargetKind::None;
  if (object.key == 0) return TargetKind::Object;
  return IsProgramKey(object.key) ? TargetKind::Program : TargetKind::Key;
}

Target TargetAt(platform::ScreenPoint point) {
  ScreenTable* table = CurrentTable();
  if (table == nullptr || point.x < 0 || point.y < 0) return {};
  // The help window and the pop-up that asks for any key go away by a
  // finger anywhere, as by Esc; but for the buttons of the help's keys.
  if (&HelpWindowTable() == table || &KeyPopupTable() == table) {
    for (int16_t i = static_cast<int16_t>(table->size() - 1); i >= 0; --i) {
      const ScreenObject& object = (*table)[i];
      if (IsButton(object) && object.key != 0 && Covers(object, point)) return Target{TargetKind::Key, table, i};
    }
    return Target{TargetKind::Dismiss, table, -1};
  }
  // The keypad lies over its form: its buttons, and nothing under it.
  if (KeypadOpen() && KeypadOwner() == table) {
    ScreenTable& pad = KeypadTable();
    for (int16_t i = static_cast<int16_t>(pad.size() - 1); i >= 0; --i) {
      if (!Covers(pad[i], point)) continue;
      if (const TargetKind kind = KindOf(pad[i]); kind != TargetKind::None) return Target{kind, &pad, i};
      return {};
    }
  }
  // The objects drawn last lie on top.
  for (int16_t i = static_cast<int16_t>(table->size() - 1); i >= 0; --i) {
    const ScreenObject& object = (*table)[i];
    if (!Covers(object, point)) continue;
    if (const TargetKind kind = KindOf(object); kind != TargetKind::None) return Target{kind, table, i};
  }
  // A check box's label takes the box's tap.
  for (int16_t i = static_cast<int16_t>(table->size() - 1); i >= 0; --i) {
    const ScreenObject& object = (*table)[i];
    if (!IsLabel(object) || !CoversLabelText(object, point)) continue;
    if (const int16_t box = BoxOfLabel(*table, object); box >= 0) return Target{TargetKind::Object, table, box};
  }
  // The tab bar lies above every page and under no box.
  if (!MessageBoxOpen())
    if (const int16_t tab = TabUnderPoint(point); tab >= 0) return Target{TargetKind::Tab, nullptr, tab};
  return {};
}

// The program number a program button's caption begins with ("07", "12
// 2,500 kg"), or 0.
int16_t ProgramNumberOf(const ScreenObject& button) {
  const std::string_view text = TextOf(button);
  if (text.size() < 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return 0;
  return static_cast<int16_t>((text[0] - '0') * 10 + (text[1] - '0'));
}

// The button drawn again with the look the finger gives it, or takes away.
void Redraw(ScreenTable& table, int16_t index) {
  table[index].redraw = 1;
  // A table no longer shown is drawn with its own look when it is again.
  if (CurrentTable() == &table) DrawTable(table);
  if (&table == &KeypadTable()) DrawKeypadChanges();
}

void LetGo() {
  const Pressed was = pressed;
  pressed = Pressed{};
  if (was.on_button && was.target.index < was.target.table->size()) Redraw(*was.target.table, was.target.index);
}

}  // namespace

void PointerDown(platform::ScreenPoint point) {
  LetGo();  // a finger whose lifting was lost
  pressed.target = TargetAt(point);
  if (pressed.target.kind != TargetKind::Key && pressed.target.kind != TargetKind::Program &&
      pressed.target.kind != TargetKind::Object)
    return;
  ScreenTable& table = *pressed.target.table;
  if (!IsButton(table[pressed.target.index])) return;
  pressed.button = &table[pressed.target.index];
  pressed.on_button = true;
  Redraw(table, pressed.target.index);
}

void PointerMoved(platform::ScreenPoint point) {
  if (pressed.button == nullptr) return;
  const bool on = TargetAt(point) == pressed.target;
  if (on == pressed.on_button) return;
  pressed.on_button = on;
  if (pressed.target.index < pressed.target.table->size()) Redraw(*pressed.target.table, pressed.target.index);
}

int16_t PointerUp(platform::ScreenPoint point, int16_t& alt_number) {
  const Target down = pressed.target;
  LetGo();
  ForgetTap();
  if (down.kind == TargetKind::None && TargetAt(point).kind == TargetKind::None && point.x >= 0 && point.y >= 0) {
    flash.pending = true;
    flash.point = point;
    return KEY_NONE;
  }
  if (down.kind == TargetKind::None || !(TargetAt(point) == down)) return KEY_NONE;
  switch (down.kind) {
    case TargetKind::Key:
      return (*down.table)[down.index].key;
    case TargetKind::Program: {
      const int16_t number = ProgramNumberOf((*down.table)[down.index]);
      if (number == 0) return KEY_NONE;
      alt_number = number;
      return KEY_ALT_PAIR;
    }
    case TargetKind::Object:
      tapped = down;
      return KEY_TAP;
    case TargetKind::Tab:
      ChooseTab(down.index);
      return KEY_TAB;
    case TargetKind::Dismiss:
      return KEY_ESC;
    case TargetKind::None:
      break;
  }
  return KEY_NONE;
}

void ForgetTap() {
  tapped = Target{};
  ChooseTab(-1);
}

void FlashDeadTap(int64_t now_ms) {
  if (!flash.pending) return;
  flash.pending = false;
  EndTapFlash();
  const int half = Scaled(10);
  const int left = std::max(0, flash.point.x - half);
  const int top = std::max(0, flash.point.y - half);
  const int right = std::min(gfx::GetMaxX(), flash.point.x + half);
  const int bottom = std::min(gfx::GetMaxY(), flash.point.y + half);
  if (right <= left || bottom <= top) return;
  flash.covered = gfx::GetImage(left, top, right, bottom);
  flash.until_ms = now_ms + kTapFlashMs;
  gfx::SetLineStyle(gfx::LineStyle::Solid, 1);
  gfx::SetColor(kFlashOuter);
  gfx::Rectangle(left, top, right, bottom);
  gfx::SetColor(kFlashInner);
  gfx::Rectangle(left + 1, top + 1, right - 1, bottom - 1);
}

int TapFlashLeftMs(int64_t now_ms) {
  if (!flash.covered) return -1;
  return static_cast<int>(std::max<int64_t>(0, flash.until_ms - now_ms));
}

void EndTapFlash() {
  if (!flash.covered) return;
  gfx::PutImage(*flash.covered);
  flash.covered.reset();
}

bool FingerIsOn(const ScreenObject& object) { return pressed.on_button && pressed.button == &object; }

int16_t TappedIndex(const ScreenTable& table) { return tapped.table == &table ? tapped.index : -1; }

}  // namespace ui
