// The console's screen in a web browser: an HTTP server on a thread of its
// own, off unless ZELO_REMOTE names where it listens. Browsers see the
// screen as it is drawn and the console's state; with ZELO_REMOTE_TOKEN set,
// a browser that carries the token may also type on the console's keyboard.
//
// The server meets the console only through a copy of the screen taken once
// per present and a queue of keys that the keyboard reader plays like any
// other key source, so the poll and the keys never wait on the network.
#pragma once

#include <string>

#include "platform/remote_key_sessions.h"
#include "platform/remote_view_settings.h"

namespace platform {

struct RemoteViewSettings {
  ListenAddress address;  // port 0: any free port (tests)
  std::string key_token;  // empty: a view only, keys are refused
};

// Reads ZELO_REMOTE and ZELO_REMOTE_TOKEN and starts the view when the first
// is set. Returns an empty text when the view runs or was not asked for,
// else the reason it cannot run (never the token).
std::string StartRemoteViewFromEnvironment();
std::string StartRemoteView(const RemoteViewSettings& settings);
// Ends the server and its threads; open key sessions end. Safe to call when
// the view never ran.
void StopRemoteView();
bool RemoteViewRunning();
// The port the view listens on; 0 when it does not run.
int RemoteViewPort();

// The console's state as JSON text, served as /status.json and pushed to the
// page. Called on the console's thread each time the screen is copied for
// the view, and at least once a second.
using ConsoleStateSource = std::string (*)();
void SetConsoleStateSource(ConsoleStateSource source);

// Told when a remote key session starts and when it ends (see
// remote_key_sessions.h), on the console's own thread from within the key
// wait, never on the server's. Either may be left null.
struct RemoteKeySessionHooks {
  void (*started)(const RemoteKeySession& session) = nullptr;
  void (*ended)(const RemoteKeySession& session) = nullptr;
};
void SetRemoteKeySessionHooks(const RemoteKeySessionHooks& hooks);

}  // namespace platform
