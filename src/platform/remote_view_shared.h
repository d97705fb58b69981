// Internal to the platform layer: what the browser view's server threads and
// the console's thread share. Each part guards itself.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/remote_key_queue.h"
#include "platform/remote_key_sessions.h"
#include "platform/screen_mirror.h"

namespace platform {

// Keys waiting for the console: a request's worth and more, so a second
// request may follow before the first is played.
inline constexpr std::size_t kRemoteKeyQueueCapacity = 128;
// A key session ends after this long without keys from its address.
inline constexpr int64_t kKeySessionIdleMs = 120'000;
inline constexpr std::size_t kMostKeySessions = 16;

struct RemoteViewShared {
  ScreenMirror mirror;
  RemoteKeyQueue keys{kRemoteKeyQueueCapacity};

  // Server threads: keys were accepted from the address.
  void NoteAcceptedKeys(const std::string& peer_address, const std::string& user_agent, int count);
  // Console thread: the session events due now (idle ends included), and the
  // monotonic time of the next idle end (-1 for none).
  std::vector<RemoteKeySessionEvent> TakeSessionEvents(int64_t& next_end_ms);
  std::vector<RemoteKeySessionEvent> EndAllSessions();

 private:
  std::mutex sessions_mutex_;
  RemoteKeySessions sessions_{kKeySessionIdleMs, kMostKeySessions};
  std::vector<RemoteKeySessionEvent> events_;
};

}  // namespace platform
