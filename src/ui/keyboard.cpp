#include "ui/keyboard.h"
#include "ui/key_activity.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keyboard.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/screen_hooks.h"
#include "ui/screen_object.h"
#include "ui/touch.h"

namespace ui {
namespace {

// A wait between two turns without a time-out of its own: it lasts until a
// key, a byte from the unit or anything else falls due.
constexpr int kNoTimeOut = -1;

void NoPollHook() {}

// Before the console has given its break stop, a break ends the process.
void (*break_stop)() = [] { std::abort(); };
void RunBreakStop() { break_stop(); }

PollHook poll_hook = NoPollHook;
KeyboardServices services = PlatformKeyboardServices();
int16_t alt_number = 0;
bool alt_pending = false;
// The last key taken, for the rest of the keys (key_activity.h).
int64_t last_key_ms = 0;

// '@' ends the console at any key wait, and so does every other way a person
// at the console ends it (Ctrl-C, Ctrl-Break, the window closed, a script's
// "quit"). Where a form holds edits not yet saved, the operator is asked
// first; a request made while a box waits for its answer (that question
// among them) is let go, so boxes never stack.
bool AtMayEnd() {
  if (!AnyUnsavedEdits()) return true;
  if (MessageBoxOpen()) return false;
  ScreenTable* under = CurrentTable();
  if (under == nullptr) return true;
  return ShowMessageBox(*under, MessageText(MSG_ATTENTION), MessageText(MSG_END_LOSES_EDITS),
                        BOX_YES_NO + BOX_RED_TITLE) == 1;
}

}  // namespace

KeyboardServices PlatformKeyboardServices() {
  KeyboardServices platform_services;
  platform_services.key_waiting = platform::KeyWaiting;
  platform_services.take_key = platform::TakeKey;
  platform_services.pointer_point = platform::LastPointerPoint;
  platform_services.discard_typed_keys = platform::DiscardTypedKeys;
  platform_services.take_typed_escape = platform::TakeTypedEscape;
  platform_services.alt_held = platform::AltHeld;
  platform_services.pending_break = platform::PendingBreak;
  platform_services.dismiss_person_break = platform::DismissPersonBreak;
  platform_services.now_ms = platform::MonotonicMs;
  platform_services.wait_for_input = platform::WaitForKeyOrInput;
  platform_services.break_stop = RunBreakStop;
  return platform_services;
}

void SetKeyboardServices(const KeyboardServices& replacement) { services = replacement; }

void SetBreakStop(void (*stop)()) { break_stop = stop; }

void ResetKeyboardState() {
  alt_number = 0;
  alt_pending = false;
}

void SetPollHook(PollHook hook) { poll_hook = hook != nullptr ? hook : NoPollHook; }

int16_t AltNumber() { return alt_number; }

namespace {

// The end of a key wait with a time-out, on the console's monotonic clock.
class WaitDeadline {
 public:
  explicit WaitDeadline(int16_t timeout_hundredths)
      : timed_(timeout_hundredths != 0), until_ms_(timed_ ? services.now_ms() + timeout_hundredths * 10 : 0) {}
  // Whether the time-out has come; else how long the next sleep may last.
  bool Passed(int& wait_ms) const {
    wait_ms = kNoTimeOut;
    if (!timed_) return false;
    const int64_t left_ms = until_ms_ - services.now_ms();
    if (left_ms <= 0) return true;
    wait_ms = static_cast<int>(left_ms);
    return false;
  }

 private:
  bool timed_ = false;
  int64_t until_ms_ = 0;
};

// A break from the service manager (or a script at its end) ends the
// console at once. A person's is answered here only where the screen waits
// for a key (`person_asked`): inside a command's wait the question would
// stand over a half-sent command, so it waits until the command is done.
void ObeyBreak(bool person_asked) {
  switch (services.pending_break()) {
    case platform::BreakKind::None:
      return;
    case platform::BreakKind::AtOnce:
      services.break_stop();
      return;
    case platform::BreakKind::Person:
      if (!person_asked) return;
      services.dismiss_person_break();
      if (AtMayEnd()) services.break_stop();
      return;
  }
}

}  // namespace

namespace {

// The wait, cut short to end a tap's flash when it is due (touch.h).
int WithTapFlash(int wait_ms) {
  const int left = TapFlashLeftMs(services.now_ms());
  if (left == 0) EndTapFlash();
  if (left <= 0) return wait_ms;
  return wait_ms == kNoTimeOut ? left : std::min(wait_ms, left);
}

}  // namespace

bool WaitKeepingTypedKeys(int16_t timeout_hundredths, bool escape_ends) {
  const WaitDeadline deadline(timeout_hundredths);
  for (;;) {
    poll_hook();
    ObeyBreak(false);
    // Looking plays a key script's steps up to its next key (its waits and
    // dumps go on while its keys are held) and takes in the window's events;
    // whatever key it finds stays for the screen.
    services.key_waiting();
    if (escape_ends && services.take_typed_escape != nullptr && services.take_typed_escape()) return true;
    int wait_ms = kNoTimeOut;
    if (deadline.Passed(wait_ms)) return false;
    services.wait_for_input(WithTapFlash(wait_ms));
  }
}

int64_t LastKeyMs() { return last_key_ms; }

int16_t ReadKey(int16_t timeout_hundredths) {
  const WaitDeadline deadline(timeout_hundredths);
  for (;;) {
    for (;;) {
      poll_hook();
      ObeyBreak(true);
      if (services.key_waiting()) break;
      if (alt_pending && !services.alt_held()) {
        // The single Alt+digit held back while waiting for a second one.
        alt_pending = false;
        return alt_number == 0 ? KEY_ALT_0 : static_cast<int16_t>(519 + alt_number);
      }
      int wait_ms = kNoTimeOut;
      if (deadline.Passed(wait_ms)) return KEY_NONE;
      services.wait_for_input(WithTapFlash(wait_ms));
    }

    int16_t key = services.take_key();
    if (services.now_ms != nullptr) last_key_ms = services.now_ms();
    if (platform::IsPointerCode(key)) {
      const platform::ScreenPoint point =
          services.pointer_point != nullptr ? services.pointer_point() : platform::ScreenPoint{-1, -1};
      if (key == platform::kPointerDownCode) {
        PointerDown(point);
        continue;
      }
      if (key == platform::kPointerMoveCode) {
        PointerMoved(point);
        continue;
      }
      int16_t number = 0;
      key = PointerUp(point, number);
      if (key == KEY_NONE) {
        FlashDeadTap(services.now_ms());
        continue;
      }
      if (key == KEY_ALT_PAIR) {
        // A program button: its number, as the two Alt+digits give it.
        alt_pending = false;
        alt_number = number;
        return KEY_ALT_PAIR;
      }
    } else {
      ForgetTap();
    }
    // F1 opens the help of the screen shown; the screen never sees the key,
    // and the wait goes on (until its time-out) once the help is closed,
    // unless a finger chose one of the help's keys: the screen gets that.
    if (int16_t chosen = KEY_NONE; key == KEY_F1 && OpenHelpOfScreen(chosen)) {
      if (chosen == KEY_NONE) continue;
      key = chosen;
    }
    if (key >= KEY_ALT_1 && key <= KEY_ALT_0) {
      const int16_t digit = static_cast<int16_t>((key - 519) % 10);
      if (!alt_pending) {
        alt_number = digit;
        alt_pending = true;
        return KEY_NONE;
      }
      alt_number = static_cast<int16_t>(alt_number * 10 + digit);
      alt_pending = false;
      return KEY_ALT_PAIR;
    }
    if (key == KEY_AT) {
      if (!AtMayEnd()) return KEY_NONE;
      services.break_stop();
    }
    return key;
  }
}

void FlushKeys() { services.discard_typed_keys(); }

}  // namespace ui
