/*
 * Keeps at most one open session per peer address in a vector searched linearly, and reports each
 * opening and closing by appending Started or Ended events to the caller's vector. Every close
 * goes through End: from NoteKeys when most_sessions_ are already open, from EndIdle and from
 * EndAll. Idleness is measured on the monotonic last_key_ms; the unix_s fields only fill the
 * records.
 */
#include "remote/remote_key_sessions.h"

#include <algorithm>

namespace remote {

std::string UserAgentForRecord(const std::string& header_value) {
  std::string text;
  for (char c : header_value) {
    if (text.size() == kLongestUserAgent) break;
    // Every byte outside 32..126, each byte of a multi-byte UTF-8 character included, becomes '?',
    // and the text stops at kLongestUserAgent bytes.
    text.push_back(c >= ' ' && c < 127 ? c : '?');
  }
  return text;
}

void RemoteKeySessions::End(std::size_t index, int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events) {
  RemoteKeySessionEvent event;
  event.kind = RemoteKeySessionEvent::Kind::Ended;
  event.session = open_[index].session;
  event.session.ended_unix_s = now_unix_s;
  events.push_back(event);
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RemoteKeySessions::NoteKeys(const std::string& peer_address, const std::string& user_agent, int keys,
                                 int64_t now_ms, int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events) {
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const Open& open) { return open.session.peer_address == peer_address; });
  if (it != open_.end()) {
    it->last_key_ms = now_ms;
    it->session.last_key_unix_s = now_unix_s;
    it->session.keys += keys;
    return;
  }
  // With room for no session, nothing is recorded and no event is appended.
  if (most_sessions_ == 0) return;
  // The session with the smallest last_key_ms is ended first, so its Ended event comes before the
  // new Started one.
  if (open_.size() >= most_sessions_) {
    auto least_active = std::min_element(open_.begin(), open_.end(),
                                         [](const Open& a, const Open& b) { return a.last_key_ms < b.last_key_ms; });
    End(static_cast<std::size_t>(least_active - open_.begin()), now_unix_s, events);
  }
  Open open;
  open.session.peer_address = peer_address;
  open.session.user_agent = UserAgentForRecord(user_agent);
  open.session.started_unix_s = now_unix_s;
  open.session.last_key_unix_s = now_unix_s;
  open.session.keys = keys;
  open.last_key_ms = now_ms;
  open_.push_back(open);
  events.push_back({RemoteKeySessionEvent::Kind::Started, open.session});
}

void RemoteKeySessions::EndIdle(int64_t now_ms, int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events) {
  for (std::size_t i = 0; i < open_.size();) {
    // i advances only when nothing was erased, since End shifts the next session into index i.
    if (now_ms - open_[i].last_key_ms >= idle_end_ms_) {
      End(i, now_unix_s, events);
    } else {
      ++i;
    }
  }
}

void RemoteKeySessions::EndAll(int64_t now_unix_s, std::vector<RemoteKeySessionEvent>& events) {
  while (!open_.empty()) End(0, now_unix_s, events);
}

int64_t RemoteKeySessions::NextIdleEndMs() const {
  int64_t next = -1;
  for (const Open& open : open_) {
    const int64_t end = open.last_key_ms + idle_end_ms_;
    if (next < 0 || end < next) next = end;
  }
  return next;
}

}  // namespace remote
