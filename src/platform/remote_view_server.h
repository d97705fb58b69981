// Internal to the platform layer: the HTTP server of the browser view
// (cpp-httplib), its routes and the limits of the HTTP side (viewers,
// request size, screens a second, connections, how long a request may take
// to arrive; what the view refuses to read at all). Only remote_view.cpp
// makes one. Whom the view answers and what a key request may do are the
// rules' to answer (RemoteViewRules).
//
//   GET  /            the page: the screen, the state, the keyboard
//   GET  /screen.png  the screen as last copied
//   GET  /status.json the console's state
//   GET  /events      server-sent events: "screen" with the number of each
//                     new copy of the screen, "status" with the state
//   POST /keys        key names, one a line, answered by the rules
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host_port.h"
#include "platform/remote_view_shared.h"

namespace platform {

// Viewers following the screen at once; more are turned away (503).
inline constexpr int kMostViewers = 8;
// Of them, from one address (as the trusted proxy names it, behind one).
inline constexpr int kMostViewersPerAddress = 2;
// Connections held at once, being served or waiting for a thread, in all and
// from one address (all the viewers and a few requests beside them); more
// are answered 503 and closed at once. Each holds a
// file descriptor: the console's own files must never run short of them.
inline constexpr std::size_t kMostConnections = 32;
inline constexpr int kMostConnectionsPerAddress = 12;
// A request (line, headers, body) must be in within this time of its
// connection being accepted, and within this many bytes of head; a slower
// or larger one is dropped. One request a connection.
inline constexpr int64_t kRequestArrivalMs = 5000;
inline constexpr std::size_t kLargestRequestHeadBytes = 16384;
// A longer request line is answered 414, a larger head 431, at once.
inline constexpr std::size_t kLongestRequestLineBytes = 8192;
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
  std::string Start(const RemoteViewSettings& settings);
  // Ends every request in progress and the threads; each wait of a
  // connection ends within a few hundredths of a second of this.
  void Stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
