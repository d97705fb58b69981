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
#include <vector>

#include "platform/host_port.h"

namespace platform {

// A request to type, as the browser sent it.
struct RemoteKeyRequest {
  std::string peer_address;  // the browser's IP address (as the trusted proxy saw it, behind one)
  bool has_authorization = false;
  std::string authorization;  // the Authorization header's value
  std::string user_agent;
  std::string body;
  // The screen shown takes no keys from the browser but these (a guard is
  // set): the reason, and the keys it lets through. Empty: it takes any.
  std::string screen_refusal;
  std::vector<int16_t> screen_lets_through;
};

// Whom a request names: the Host header and, when the browser sent one, the
// Origin of the page that made it.
struct RemoteRequestSite {
  std::string scheme = "http";  // "https" behind the trusted proxy that says so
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
  virtual int16_t NextKey() = 0;  // the key TakeKey would give; 0 when none waits
  virtual int16_t TakeKey() = 0;  // 0 when none waits
  // Drops every key waiting; how many.
  virtual std::size_t DropKeys() = 0;
  // Hands on what happened since the last turn (key sessions begun and
  // ended). Returns the monotonic time by which the wait must end for the
  // next such event, or -1.
  virtual int64_t DeliverEvents() = 0;
  // The view has stopped; no server thread calls any more.
  virtual void ViewStopped() = 0;
};

// An event stream ends after this long (the page opens a new one at once),
// so that a place held by a viewer that went away, or by a stranger, comes
// free.
inline constexpr int64_t kLongestEventStreamMs = 10 * 60'000;

struct RemoteViewSettings {
  HostPort address;  // port 0: any free port (tests)
  std::shared_ptr<RemoteViewRules> rules;
  // The address of a reverse proxy in front of the view (TLS): only from it
  // are X-Forwarded-Proto (the page's scheme) and X-Forwarded-For (the
  // browser's address) believed, and its connections are not held to one
  // address's share. Empty: no proxy, those headers are ignored.
  std::string trusted_proxy;
  int64_t longest_event_stream_ms = kLongestEventStreamMs;
};

// Returns an empty text when the view runs, else the reason it cannot.
std::string StartRemoteView(const RemoteViewSettings& settings);
// Ends the server and its threads, then tells the rules. Safe to call when
// the view never ran.
void StopRemoteView();
bool RemoteViewRunning();
// The port the view listens on; 0 when it does not run.
int RemoteViewPort();

// A screen the browser may look at but not work (the options menu's Backup
// tab, whose entries end the console) says so while it is shown: keys from
// the browser other than those it lets through (the ones that leave it) are
// not entered. A request with any other key is refused (409) with the
// reason; keys that were waiting when the screen came are dropped, with
// every key behind them.
class RemoteKeyGuard {
 public:
  RemoteKeyGuard(std::string reason, std::vector<int16_t> lets_through);
  ~RemoteKeyGuard();
  RemoteKeyGuard(const RemoteKeyGuard&) = delete;
  RemoteKeyGuard& operator=(const RemoteKeyGuard&) = delete;

 private:
  std::string outer_reason_;
  std::vector<int16_t> outer_lets_through_;
};

// The console's state as JSON text, served as /status.json and pushed to the
// page. Called on the console's thread each time the screen is copied for
// the view, and at least once a second.
using ConsoleStateSource = std::string (*)();
void SetConsoleStateSource(ConsoleStateSource source);

}  // namespace platform
