// Internal to the platform layer: the HTTP server of the browser view
// (cpp-httplib), its routes and its limits. Only remote_view.cpp makes one.
//
//   GET  /            the page: the screen, the state, the keyboard
//   GET  /screen.png  the screen as last copied
//   GET  /status.json the console's state
//   GET  /events      server-sent events: "screen" with the number of each
//                     new copy of the screen, "status" with the state
//   POST /keys        key names, one a line, with "Authorization: Bearer"
//                     and the token
#pragma once

#include <memory>
#include <string>

#include "platform/remote_view_settings.h"
#include "platform/remote_view_shared.h"

namespace platform {

// Viewers following the screen at once; more are turned away (503).
inline constexpr int kMostViewers = 8;
// The largest request body taken (a key list); larger ones get 413.
inline constexpr std::size_t kLargestRequestBytes = 4096;
// Keys a browser may send in a burst, and how fast the bucket refills.
inline constexpr int kKeyBurst = 40;
inline constexpr int kKeysPerSecond = 20;
// A wrong token is answered (403) only after this long.
inline constexpr int kRefusalDelayMs = 2000;
// Key requests being answered at once, at most one from each address.
inline constexpr int kMostKeyChecks = 4;
// A viewer gets at most this many new screens a second.
inline constexpr int kFrameIntervalMs = 100;

class RemoteViewServer {
 public:
  RemoteViewServer(RemoteViewShared& shared, std::string key_token);
  ~RemoteViewServer();
  RemoteViewServer(const RemoteViewServer&) = delete;
  RemoteViewServer& operator=(const RemoteViewServer&) = delete;

  // Binds the address and serves on a thread of its own. Returns an empty
  // text or why it cannot listen there.
  std::string Start(const ListenAddress& address);
  // Ends every request in progress and the thread.
  void Stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
