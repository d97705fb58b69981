// The console's screen in a web browser: an HTTP server on threads of its
// own. Browsers see the screen as it is drawn and the console's state; a
// browser that the view's rules let type may also send keys.
//
// This is the adapter: sockets, threads, HTTP, the copy of the screen and
// the wake of the console's wait. Who may type, how fast, what becomes of
// the keys and the page come from the rules the console's start hands over
// (RemoteViewRules); this layer knows them only through that interface.
//
// The server meets the console only through a copy of the screen taken once
// per present and the keys the rules hold, which the keyboard reader plays
// like any other key source, so the poll and the keys never wait on the
// network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host_port.h"

namespace platform {

// A request to type, as the browser sent it.
struct RemoteKeyRequest {
  std::string peer_address;  // the browser's IP address
  bool has_authorization = false;
  std::string authorization;  // the Authorization header's value
  std::string user_agent;
  std::string body;
};

// Whom a request names: the Host header and, when the browser sent one, the
// Origin of the page that made it.
struct RemoteRequestSite {
  std::string host;
  bool has_origin = false;
  std::string origin;
};

struct RemoteAnswer {
  int status = 200;
  std::string text;
  int keys_entered = 0;  // keys now waiting for the console; they wake its wait
};

// Holds an answer back for a while; false when the view stops meanwhile.
using RemotePause = std::function<bool(int64_t ms)>;

class RemoteViewRules {
 public:
  virtual ~RemoteViewRules() = default;

  // Server threads; each guards its own state.
  virtual std::string Page() = 0;
  // Empty when a request naming this site may be answered, else why not.
  virtual std::string RefusedSite(const RemoteRequestSite& site) = 0;
  virtual RemoteAnswer AnswerKeys(const RemoteKeyRequest& request, const RemotePause& pause) = 0;

  // The console's thread, from within the key wait.
  virtual bool KeyWaiting() = 0;
  virtual int16_t TakeKey() = 0;  // 0 when none waits
  // Hands on what happened since the last turn (key sessions begun and
  // ended). Returns the monotonic time by which the wait must end for the
  // next such event, or -1.
  virtual int64_t DeliverEvents() = 0;
  // The view has stopped; no server thread calls any more.
  virtual void ViewStopped() = 0;
};

struct RemoteViewSettings {
  HostPort address;  // port 0: any free port (tests)
  std::shared_ptr<RemoteViewRules> rules;
};

// Returns an empty text when the view runs, else the reason it cannot.
std::string StartRemoteView(const RemoteViewSettings& settings);
// Ends the server and its threads, then tells the rules. Safe to call when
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

}  // namespace platform
