#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/key_script.h"
#include "platform/sdl_backend.h"

namespace platform {
namespace {

enum class KeySource { None, Script, Window };

KeySource source = KeySource::None;
std::unique_ptr<KeyScriptPlayer> script;
std::vector<int> wait_descriptors;
int64_t quiet_until_ms = 0;
volatile std::sig_atomic_t break_signal = 0;

void OnBreakSignal(int) { break_signal = 1; }

void InstallBreakSignals() {
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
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

bool KeyWaiting() {
  switch (source) {
    case KeySource::Script:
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
  switch (source) {
    case KeySource::Script:
      return script->TakeKey(MonotonicMs());
    case KeySource::Window:
      sdl::PumpEvents();
      return sdl::TakeKey();
    case KeySource::None:
      return 0;
  }
  return 0;
}

void DiscardTypedKeys() {
  // Script keys are typed only when the console asks for one, so there is
  // never type-ahead to drop from a script.
  if (source != KeySource::Window) return;
  // Only what the last look at the keyboard found: a key pressed since then
  // (say just after a wait timed out) is the operator's next key, not
  // type-ahead.
  while (sdl::KeyWaiting()) sdl::TakeKey();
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

bool BreakRequested() {
  if (break_signal != 0) return true;
  if (source == KeySource::Script) return script->Finished();
  if (source == KeySource::Window) return sdl::QuitRequested();
  return false;
}

void WaitForInput(int max_ms) {
  PresentDisplay();
  if (source == KeySource::Script) {
    const int remaining = script->WaitRemainingMs(MonotonicMs());
    if (remaining > 0) max_ms = std::min(max_ms, remaining);
  }
  const int64_t now = MonotonicMs();
  std::vector<pollfd> fds;
  if (now >= quiet_until_ms) {
    for (int fd : wait_descriptors) fds.push_back(pollfd{fd, POLLIN, 0});
  } else {
    max_ms = static_cast<int>(std::min<int64_t>(max_ms, quiet_until_ms - now));
  }
  ::poll(fds.data(), fds.size(), std::max(0, max_ms));
}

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
