// Internal to the platform layer: the HTTP server of the browser view
// (cpp-httplib), its routes and the limits of the HTTP side (viewers,
// request size, screens a second). Only remote_view.cpp makes one. What a
// key request may do is the rules' to answer (RemoteViewRules).
//
//   GET  /            the page: the screen, the state, the keyboard
//   GET  /screen.png  the screen as last copied
//   GET  /status.json the console's state
//   GET  /events      server-sent events: "screen" with the number of each
//                     new copy of the screen, "status" with the state
//   POST /keys        key names, one a line, answered by the rules
#pragma once

#include <memory>
#include <string>

#include "platform/host_port.h"
#include "platform/remote_view_shared.h"

namespace platform {

// Viewers following the screen at once; more are turned away (503).
inline constexpr int kMostViewers = 8;
// The largest request body taken (a key list); larger ones get 413.
inline constexpr std::size_t kLargestRequestBytes = 4096;
// A viewer gets at most this many new screens a second.
inline constexpr int kFrameIntervalMs = 100;

class RemoteViewServer {
 public:
  explicit RemoteViewServer(RemoteViewShared& shared);
  ~RemoteViewServer();
  RemoteViewServer(const RemoteViewServer&) = delete;
  RemoteViewServer& operator=(const RemoteViewServer&) = delete;

  // Binds the address and serves on a thread of its own. Returns an empty
  // text or why it cannot listen there.
  std::string Start(const HostPort& address);
  // Ends every request in progress and the thread.
  void Stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
