// Remote key sessions: who sent keys to the console from a browser, from
// where and when. A session begins with the first keys accepted from an
// address and ends when that address has sent none for a while, or when the
// view stops. Pure logic: times are given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

struct RemoteKeySession {
  std::string peer_address;   // the browser's IP address
  std::string user_agent;     // how the browser names itself, printable ASCII, shortened
  int64_t started_unix_s = 0;
  int64_t last_key_unix_s = 0;
  int64_t ended_unix_s = 0;   // 0 while the session lasts
  int keys = 0;               // keys accepted in the session
};

struct RemoteKeySessionEvent {
  enum class Kind { Started, Ended };
  Kind kind = Kind::Started;
  RemoteKeySession session;
};

// A user agent fit for a record: printable ASCII, at most this long.
inline constexpr std::size_t kLongestUserAgent = 120;
std::string UserAgentForRecord(const std::string& header_value);

class RemoteKeySessions {
 public:
  RemoteKeySessions(int64_t idle_end_ms, std::size_t most_sessions)
      : idle_end_ms_(idle_end_ms), most_sessions_(most_sessions) {}

  // Keys accepted from an address. Appends a Started event when they begin a
  // session, after an Ended one for the least active session when too many
  // are open.
  void NoteKeys(const std::string& peer_address, const std::string& user_agent, int keys, int64_t now_ms,
                int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events);
  // Ends the sessions idle for the idle time.
  void EndIdle(int64_t now_ms, int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events);
  void EndAll(int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events);
  // The monotonic time at which the next session falls idle; -1 for none.
  int64_t NextIdleEndMs() const;
  bool Empty() const { return open_.empty(); }

 private:
  struct Open {
    RemoteKeySession session;
    int64_t last_key_ms = 0;
  };
  void End(std::size_t index, int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events);

  int64_t idle_end_ms_ = 0;
  std::size_t most_sessions_ = 0;
  std::vector<Open> open_;
};

}  // namespace remote
