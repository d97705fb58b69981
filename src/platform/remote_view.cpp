// The browser view's life and the console thread's side of it: the screen
// copied once per present, keys taken one at a time from the rules, their
// events handed on from the wait.
#include "platform/remote_view.h"

#include <memory>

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
  if (std::string error = server->Start(settings.address); !error.empty()) {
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

bool RemoteKeyWaiting() { return shared && shared->rules->KeyWaiting(); }

int16_t TakeRemoteKey() { return shared ? shared->rules->TakeKey() : 0; }

int RemoteKeyWakeDescriptor() { return shared ? shared->key_wake.Descriptor() : -1; }

void ClearRemoteKeyWake() {
  if (shared) shared->key_wake.Clear();
}

int64_t DeliverRemoteKeySessionEvents() { return shared ? shared->rules->DeliverEvents() : -1; }

}  // namespace platform
