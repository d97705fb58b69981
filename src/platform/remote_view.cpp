// The browser view's life and the console thread's side of it: the screen
// copied once per present, keys taken one at a time, key-session events
// handed to the hooks.
#include "platform/remote_view.h"

#include <cstdlib>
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
RemoteKeySessionHooks session_hooks;
int64_t state_taken_ms = -1;

void Deliver(const std::vector<RemoteKeySessionEvent>& events) {
  for (const RemoteKeySessionEvent& event : events) {
    const bool started = event.kind == RemoteKeySessionEvent::Kind::Started;
    auto hook = started ? session_hooks.started : session_hooks.ended;
    if (hook != nullptr) hook(event.session);
  }
}

}  // namespace

void RemoteViewShared::NoteAcceptedKeys(const std::string& peer_address, const std::string& user_agent, int count) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.NoteKeys(peer_address, user_agent, count, MonotonicMs(), CalendarSeconds(), events_);
}

std::vector<RemoteKeySessionEvent> RemoteViewShared::TakeSessionEvents(int64_t& next_end_ms) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.EndIdle(MonotonicMs(), CalendarSeconds(), events_);
  next_end_ms = sessions_.NextIdleEndMs();
  std::vector<RemoteKeySessionEvent> events;
  events.swap(events_);
  return events;
}

std::vector<RemoteKeySessionEvent> RemoteViewShared::EndAllSessions() {
  std::lock_guard lock(sessions_mutex_);
  sessions_.EndAll(CalendarSeconds(), events_);
  std::vector<RemoteKeySessionEvent> events;
  events.swap(events_);
  return events;
}

std::string StartRemoteViewFromEnvironment() {
  const char* address_text = std::getenv("ZELO_REMOTE");
  if (address_text == nullptr || *address_text == '\0') return {};
  RemoteViewSettings settings;
  std::string error;
  auto address = ParseListenAddress(address_text, error);
  if (!address) return std::string("ZELO_REMOTE=") + address_text + ": " + error;
  settings.address = *address;
  if (const char* token = std::getenv("ZELO_REMOTE_TOKEN"); token != nullptr && *token != '\0') {
    if (std::string problem = KeyTokenProblem(token); !problem.empty()) return "ZELO_REMOTE_TOKEN: " + problem;
    settings.key_token = token;
  }
  if (std::string start_error = StartRemoteView(settings); !start_error.empty())
    return std::string("ZELO_REMOTE=") + address_text + ": " + start_error;
  return {};
}

std::string StartRemoteView(const RemoteViewSettings& settings) {
  StopRemoteView();
  shared = std::make_unique<RemoteViewShared>();
  server = std::make_unique<RemoteViewServer>(*shared, settings.key_token);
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
  Deliver(shared->EndAllSessions());
  shared.reset();
}

bool RemoteViewRunning() { return shared != nullptr; }

int RemoteViewPort() { return server ? server->port() : 0; }

void SetConsoleStateSource(ConsoleStateSource source) { state_source = source; }

void SetRemoteKeySessionHooks(const RemoteKeySessionHooks& hooks) { session_hooks = hooks; }

void MirrorScreenForRemoteView() {
  if (!shared || !gfx::GraphicsReady()) return;
  const bool copied = shared->mirror.CopyIfChanged(gfx::Screen());
  const int64_t now = MonotonicMs();
  if (state_source != nullptr && (copied || state_taken_ms < 0 || now - state_taken_ms >= kStateRefreshMs)) {
    shared->mirror.SetState(state_source());
    state_taken_ms = now;
  }
}

bool RemoteKeyWaiting() { return shared && shared->keys.KeyWaiting(); }

int16_t TakeRemoteKey() { return shared ? shared->keys.Take() : 0; }

int RemoteKeyWakeDescriptor() { return shared ? shared->keys.WakeDescriptor() : -1; }

void ClearRemoteKeyWake() {
  if (shared) shared->keys.ClearWake();
}

int64_t DeliverRemoteKeySessionEvents() {
  if (!shared) return -1;
  int64_t next_end_ms = -1;
  Deliver(shared->TakeSessionEvents(next_end_ms));
  return next_end_ms;
}

}  // namespace platform
