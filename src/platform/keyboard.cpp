#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/key_script.h"
#include "platform/remote_view_console.h"
#include "platform/sdl_backend.h"

namespace platform {
namespace {

enum class KeySource { None, Script, Window };

// The longest any wait sleeps. SIGINT and SIGTERM end a sleeping poll()
// early; one that came just before the poll began is seen after this.
constexpr int kLongestWaitMs = 1000;
// The window's events reach us through SDL only, with no descriptor to wait
// on, so the key wait looks at them this often.
constexpr int kWindowEventCheckMs = 5;
constexpr int64_t kNoWakeTime = std::numeric_limits<int64_t>::max();

KeySource source = KeySource::None;
std::unique_ptr<KeyScriptPlayer> script;
int script_holds = 0;  // waits of the console that drop typed keys
int key_holds = 0;     // waits that drop typed keys but show the screen
std::vector<int> wait_descriptors;
int64_t quiet_until_ms = 0;
int64_t wake_by_ms = kNoWakeTime;
ScreenPoint last_pointer_point;
// The signal that asked for a break, 0 for none. The kernel may run the
// handler on any of the console's threads (the browser view's and the
// record's threads do not block the signals), so these are lock-free
// atomics, which a handler may set and the key wait read across threads.
std::atomic<int> break_signal{0};
// SIGTERM: the service manager stops the console (systemctl stop, shutdown).
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void OnBreakSignal(int signal_number) {
  if (signal_number == SIGTERM) stop_signal = 1;
  break_signal = signal_number;
}

void InstallBreakSignals() {
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A file that grows past the process's size limit fails its write
  // (EFBIG), which the console's files and the production record answer,
  // instead of ending the console.
  signal(SIGXFSZ, SIG_IGN);
}

std::string ReadScript(const std::string& path, std::vector<ScriptStep>& steps) {
  auto contents = ReadFileBytes(path, 1 << 20);
  if (!contents) return "ZELO_KEYS: cannot read " + path;
  std::string error;
  if (!ParseKeyScript(std::string(contents->begin(), contents->end()), steps, error)) return error;
  return {};
}

}  // namespace

std::string StartKeyboard() {
  InstallBreakSignals();
  if (const char* path = std::getenv("ZELO_KEYS"); path != nullptr && *path != '\0') {
    std::vector<ScriptStep> steps;
    if (std::string error = ReadScript(ResolveFromStartDirectory(path), steps); !error.empty())
      return error;
    script = std::make_unique<KeyScriptPlayer>(std::move(steps));
    source = KeySource::Script;
  } else if (DisplayRunning() && sdl::WindowOpen()) {
    source = KeySource::Window;
  } else {
    source = KeySource::None;  // headless without a script: no keys, until a signal
  }
  return {};
}

bool NoKeySource() { return source == KeySource::None; }

void HoldScriptedKeys(bool hold) { script_holds = std::max(0, script_holds + (hold ? 1 : -1)); }
void HoldScriptedKeysOnly(bool hold) { key_holds = std::max(0, key_holds + (hold ? 1 : -1)); }

namespace {

// Keys from the browser view come before the source's: they are played as a
// script plays its keys, one each time the console asks, and are held with
// a script's while the console drops typed keys, so that every key a browser
// was told was taken reaches the screen it was meant for.
bool RemoteKeyPlayable() { return script_holds == 0 && RemoteKeyWaiting(); }

// A remote key session is reported before its first key acts, and its end
// is looked for on every turn of the wait.
void DeliverKeySessionEvents() {
  if (const int64_t session_end_ms = DeliverRemoteKeySessionEvents(); session_end_ms >= 0) WakeBy(session_end_ms);
}

}  // namespace

bool KeyWaiting() {
  if (RemoteKeyPlayable()) return true;
  switch (source) {
    case KeySource::Script:
      if (script_holds != 0) return false;
      if (key_holds != 0) {
        script->KeyWaiting(MonotonicMs());  // plays the steps before the next key
        return false;
      }
      return script->KeyWaiting(MonotonicMs());
    case KeySource::Window:
      sdl::PumpEvents();
      return sdl::KeyWaiting();
    case KeySource::None:
      return false;
  }
  return false;
}

int16_t TakeKey() {
  if (RemoteKeyPlayable()) {
    DeliverKeySessionEvents();
    // A tap from the browser: its pointer codes each come with x and y,
    // entered with them in one request.
    const int16_t code = TakeRemoteKey();
    if (IsPointerCode(code)) {
      const int16_t x = TakeRemoteKey();
      const int16_t y = TakeRemoteKey();
      last_pointer_point = ScreenPoint{x, y};
    }
    return code;
  }
  switch (source) {
    case KeySource::Script: {
      const int16_t code = script_holds == 0 && key_holds == 0 ? script->TakeKey(MonotonicMs()) : 0;
      if (IsPointerCode(code)) last_pointer_point = script->LastPointerPoint();
      return code;
    }
    case KeySource::Window: {
      sdl::PumpEvents();
      const int16_t code = sdl::TakeKey();
      if (IsPointerCode(code)) last_pointer_point = sdl::LastPointerPoint();
      return code;
    }
    case KeySource::None:
      return 0;
  }
  return 0;
}

ScreenPoint LastPointerPoint() { return last_pointer_point; }

void DiscardTypedKeys() {
  // Script keys are typed only when the console asks for one, so there is
  // never type-ahead to drop from a script.
  if (source != KeySource::Window) return;
  sdl::DropRepeatedKeys();
}

bool TakeTypedEscape() {
  if (source != KeySource::Window) return false;
  sdl::PumpEvents();
  return sdl::TakeWaitingKey(KeyCode("Esc"));
}

bool AltHeld() {
  switch (source) {
    case KeySource::Script:
      return script->AltHeld();
    case KeySource::Window:
      sdl::PumpEvents();
      return sdl::AltHeld();
    case KeySource::None:
      return false;
  }
  return false;
}

BreakKind PendingBreak() {
  const int signal_number = break_signal.load();
  if (signal_number != 0 && signal_number != SIGINT) return BreakKind::AtOnce;
  if (source == KeySource::Script && script->Finished()) return BreakKind::AtOnce;
  if (signal_number == SIGINT) return BreakKind::Person;
  if (source == KeySource::Script && script->QuitAsked()) return BreakKind::Person;
  if (source == KeySource::Window && sdl::QuitRequested()) return BreakKind::Person;
  return BreakKind::None;
}

bool StopSignalled() { return stop_signal != 0; }

void DismissPersonBreak() {
  // A stop signal that came meanwhile stays.
  int person = SIGINT;
  break_signal.compare_exchange_strong(person, 0);
  if (source == KeySource::Script) script->ForgetQuit();
  if (source == KeySource::Window) sdl::ForgetQuit();
}

bool BreakRequested() { return PendingBreak() != BreakKind::None; }

namespace {

// Milliseconds until the key source may have something new; -1 for never
// (no key source: only a signal ends the wait for a key).
int KeySourceDueMs(int64_t now_ms) {
  switch (source) {
    case KeySource::Script:
      if (script_holds != 0 || (key_holds != 0 && script->KeyIsNext())) return -1;
      return script->MsUntilNextStep(now_ms);
    case KeySource::Window:
      return kWindowEventCheckMs;
    case KeySource::None:
      return -1;
  }
  return -1;
}

// Sleeps in poll() on the registered descriptors until the monotonic time
// given, or earlier for a wake time or input.
void SleepUntil(int64_t until_ms) {
  PresentDisplay();
  DeliverKeySessionEvents();
  int64_t now = MonotonicMs();
  until_ms = std::min({until_ms, wake_by_ms, now + kLongestWaitMs});
  std::vector<pollfd> fds;
  // A key from the browser ends any wait, the link's quiet time included.
  const int remote_keys_fd = RemoteKeyWakeDescriptor();
  if (remote_keys_fd >= 0) fds.push_back(pollfd{remote_keys_fd, POLLIN, 0});
  if (now >= quiet_until_ms) {
    for (int fd : wait_descriptors) fds.push_back(pollfd{fd, POLLIN, 0});
  } else {
    until_ms = std::min(until_ms, quiet_until_ms);
  }
  for (;;) {
    const int timeout_ms = static_cast<int>(std::max<int64_t>(0, until_ms - now));
    if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) break;  // time is up, or a signal came
    // A descriptor whose far end is gone (the simulator ended, an adapter was
    // unplugged) reports a hang-up, and input, on every poll at once, though
    // nothing more comes from it. The rest of this wait goes on without it;
    // what it still held is taken up on the next turn.
    bool input = false;
    for (pollfd& waiting : fds) {
      if (waiting.fd == remote_keys_fd && (waiting.revents & POLLIN) != 0) {
        ClearRemoteKeyWake();
        input = true;
      } else if ((waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        waiting.fd = -1;
      } else if ((waiting.revents & POLLIN) != 0) {
        input = true;
      }
    }
    now = MonotonicMs();
    if (input || now >= until_ms) break;
  }
  if (MonotonicMs() >= wake_by_ms) wake_by_ms = kNoWakeTime;
}

}  // namespace

void WaitForInput(int max_ms) { SleepUntil(MonotonicMs() + std::max(0, max_ms)); }

void WaitForKeyOrInput(int max_ms) {
  const int64_t now = MonotonicMs();
  int64_t until = now + (max_ms < 0 ? kLongestWaitMs : max_ms);
  if (const int due_ms = KeySourceDueMs(now); due_ms >= 0) until = std::min(until, now + due_ms);
  SleepUntil(until);
}

void WakeBy(int64_t monotonic_ms) { wake_by_ms = std::min(wake_by_ms, monotonic_ms); }

void QuietWaitDescriptorsUntil(int64_t monotonic_ms) { quiet_until_ms = monotonic_ms; }

void RegisterWaitDescriptor(int fd) {
  if (std::find(wait_descriptors.begin(), wait_descriptors.end(), fd) == wait_descriptors.end())
    wait_descriptors.push_back(fd);
}

void UnregisterWaitDescriptor(int fd) {
  wait_descriptors.erase(std::remove(wait_descriptors.begin(), wait_descriptors.end(), fd),
                         wait_descriptors.end());
}

}  // namespace platform
