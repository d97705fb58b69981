// A keyboard for tests: the real key-script player as the key source, a
// clock that moves only when the reader waits, and a record of what the
// reader did.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "ui/keyboard.h"

namespace test_keyboard {

struct FakeKeyboard {
  std::unique_ptr<platform::KeyScriptPlayer> player;
  int64_t now_ms = 0;
  int break_stops = 0;
  int waits = 0;
  std::function<void()> on_poll;
};

inline FakeKeyboard& Fake() {
  static FakeKeyboard fake;
  return fake;
}

// Ends a reader that would otherwise wait for ever in a test.
struct BreakStop : std::runtime_error {
  BreakStop() : std::runtime_error("break stop") {}
};

inline void UseScript(const std::string& script) {
  std::vector<platform::ScriptStep> steps;
  std::string error;
  if (!platform::ParseKeyScript(script, steps, error)) throw std::runtime_error(error);
  FakeKeyboard& fake = Fake();
  fake.player = std::make_unique<platform::KeyScriptPlayer>(std::move(steps));
  fake.now_ms = 0;
  fake.break_stops = 0;
  fake.waits = 0;
  fake.on_poll = nullptr;

  ui::KeyboardServices services;
  services.key_waiting = [] { return Fake().player->KeyWaiting(Fake().now_ms); };
  services.take_key = [] { return Fake().player->TakeKey(Fake().now_ms); };
  services.pointer_point = [] { return Fake().player->LastPointerPoint(); };
  services.discard_typed_keys = [] {};
  services.alt_held = [] { return Fake().player->AltHeld(); };
  services.pending_break = [] {
    if (Fake().player->Finished()) return platform::BreakKind::AtOnce;
    return Fake().player->QuitAsked() ? platform::BreakKind::Person : platform::BreakKind::None;
  };
  services.dismiss_person_break = [] { Fake().player->ForgetQuit(); };
  services.now_ms = [] { return Fake().now_ms; };
  // As the platform's key wait: until the script's next step or the
  // reader's limit, and a second at most.
  services.wait_for_input = [](int max_ms) {
    ++Fake().waits;
    int ms = std::min(Fake().player->MsUntilNextStep(Fake().now_ms), 1000);
    if (max_ms >= 0) ms = std::min(ms, max_ms);
    Fake().now_ms += ms;
  };
  services.break_stop = [] {
    ++Fake().break_stops;
    throw BreakStop();
  };
  ui::SetKeyboardServices(services);
  ui::ResetKeyboardState();
  ui::SetPollHook([] {
    if (Fake().on_poll) Fake().on_poll();
  });
}

inline void RestorePlatformKeyboard() {
  ui::SetKeyboardServices(ui::PlatformKeyboardServices());
  ui::SetPollHook(nullptr);
}

}  // namespace test_keyboard
