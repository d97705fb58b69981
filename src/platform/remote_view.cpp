// The browser view's life and the console thread's side of it: the screen
// copied once per present, keys taken one at a time from the rules, their
// events handed on from the wait.
#include "platform/remote_view.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/remote_view_console.h"
#include "platform/remote_view_server.h"
#include "platform/remote_view_shared.h"

namespace platform {

namespace {

// The state is sent again at least this often, so that a change that drew
// nothing still reaches the viewers.
constexpr int64_t kStateRefreshMs = 1000;

std::unique_ptr<RemoteViewShared> shared;
std::unique_ptr<RemoteViewServer> server;

// The guard of the screen shown: read by the server's threads, set by the
// console's.
std::mutex guard_mutex;
std::string guard_reason;
std::vector<int16_t> guard_lets_through;

bool GuardLetsThrough(int16_t key, std::string& reason) {
  const std::lock_guard lock(guard_mutex);
  reason = guard_reason;
  return guard_reason.empty() ||
         std::find(guard_lets_through.begin(), guard_lets_through.end(), key) != guard_lets_through.end();
}

// Keys that were waiting when a guarded screen came (sent for the screens
// before it) are not played on it: they are dropped with every key behind
// them, as a whole request would have been refused.
void DropGuardedKeys() {
  if (!shared) return;
  const int16_t next = shared->rules->NextKey();
  std::string reason;
  if (next == 0 || GuardLetsThrough(next, reason)) return;
  const std::size_t dropped = shared->rules->DropKeys();
  std::fprintf(stderr, "zelo: %zu keys from the browser not entered: %s\n", dropped, reason.c_str());
}
ConsoleStateSource state_source = nullptr;
int64_t state_taken_ms = -1;

}  // namespace

std::string StartRemoteView(const RemoteViewSettings& settings) {
  StopRemoteView();
  if (!settings.rules) return "no rules for the view";
  shared = std::make_unique<RemoteViewShared>(settings.rules);
  server = std::make_unique<RemoteViewServer>(*shared);
  state_taken_ms = -1;
  // The first copy is there before the first browser asks.
  MirrorScreenForRemoteView();
  if (std::string error = server->Start(settings); !error.empty()) {
    server.reset();
    shared.reset();
    return error;
  }
  return {};
}

void StopRemoteView() {
  if (!shared) return;
  shared->mirror.Close();
  if (server) server->Stop();
  server.reset();
  shared->rules->ViewStopped();
  shared.reset();
}

bool RemoteViewRunning() { return shared != nullptr; }

int RemoteViewPort() { return server ? server->port() : 0; }

void SetConsoleStateSource(ConsoleStateSource source) { state_source = source; }

void MirrorScreenForRemoteView() {
  if (!shared || !gfx::GraphicsReady()) return;
  const bool copied = shared->mirror.CopyIfChanged(gfx::Screen());
  const int64_t now = MonotonicMs();
  if (state_source != nullptr && (copied || state_taken_ms < 0 || now - state_taken_ms >= kStateRefreshMs)) {
    shared->mirror.SetState(state_source());
    state_taken_ms = now;
  }
}

bool RemoteKeyWaiting() {
  DropGuardedKeys();
  return shared && shared->rules->KeyWaiting();
}

int16_t TakeRemoteKey() {
  DropGuardedKeys();
  return shared ? shared->rules->TakeKey() : 0;
}

RemoteKeyGuard::RemoteKeyGuard(std::string reason, std::vector<int16_t> lets_through) {
  const std::lock_guard lock(guard_mutex);
  outer_reason_ = std::exchange(guard_reason, std::move(reason));
  outer_lets_through_ = std::exchange(guard_lets_through, std::move(lets_through));
}

RemoteKeyGuard::~RemoteKeyGuard() {
  const std::lock_guard lock(guard_mutex);
  guard_reason = std::move(outer_reason_);
  guard_lets_through = std::move(outer_lets_through_);
}

void CurrentRemoteKeyGuard(std::string& reason, std::vector<int16_t>& lets_through) {
  const std::lock_guard lock(guard_mutex);
  reason = guard_reason;
  lets_through = guard_lets_through;
}

int RemoteKeyWakeDescriptor() { return shared ? shared->key_wake.Descriptor() : -1; }

void ClearRemoteKeyWake() {
  if (shared) shared->key_wake.Clear();
}

int64_t DeliverRemoteKeySessionEvents() { return shared ? shared->rules->DeliverEvents() : -1; }

}  // namespace platform
