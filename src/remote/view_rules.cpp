#include "remote/view_rules.h"

#include <algorithm>

#include "platform/clock.h"
#include "remote/remote_keys.h"
#include "remote/remote_view_page.h"

namespace remote {

ViewRules::ViewRules(std::string key_token, KeySessionHooks hooks, ViewSites sites)
    : key_token_(std::move(key_token)), hooks_(hooks), sites_(std::move(sites)) {}

std::string ViewRules::Page() { return RemoteViewPage(!key_token_.empty()); }

std::string ViewRules::RefusedSite(const platform::RemoteRequestSite& site) {
  return sites_.Refusal(site.scheme, site.host, site.has_origin, site.origin);
}

platform::RemoteAnswer ViewRules::AnswerKeys(const platform::RemoteKeyRequest& request,
                                             const platform::RemotePause& pause) {
  if (key_token_.empty()) return {403, "this view is read-only: no key token is set"};
  if (!request.has_authorization) return {403, "keys need the token"};
  {
    std::lock_guard lock(access_mutex_);
    if (!key_checks_.Begin(request.peer_address, platform::MonotonicMs())) {
      // Refused before the token is looked at: asking again sooner tells
      // nothing.
      return {429, "another key request from this address is being answered, or came too soon after a wrong "
                   "token; send again later"};
    }
  }
  platform::RemoteAnswer answer = CheckedKeys(request, pause);
  std::lock_guard lock(access_mutex_);
  key_checks_.End(request.peer_address);
  return answer;
}

platform::RemoteAnswer ViewRules::CheckedKeys(const platform::RemoteKeyRequest& request,
                                              const platform::RemotePause& pause) {
  if (!BearerTokenMatches(request.authorization, key_token_)) {
    bool held = false;
    {
      std::lock_guard lock(access_mutex_);
      held = key_checks_.Wrong(request.peer_address, platform::MonotonicMs());
    }
    if (held) {
      pause(kRefusalDelayMs);
      std::lock_guard lock(access_mutex_);
      key_checks_.EndHold();
    }
    return {403, "wrong token"};
  }
  std::vector<int16_t> codes;
  std::string error;
  if (!ParseRemoteKeys(request.body, codes, error)) return {400, error};
  // The screen shown may be looked at from the browser, not worked: only
  // the keys that leave it are taken there.
  if (!request.screen_refusal.empty()) {
    for (const int16_t code : codes)
      if (std::find(request.screen_lets_through.begin(), request.screen_lets_through.end(), code) ==
          request.screen_lets_through.end())
        return {409, request.screen_refusal};
  }
  {
    std::lock_guard lock(access_mutex_);
    if (!key_rate_.Take(static_cast<int>(codes.size()), platform::MonotonicMs()))
      return {429, "too many keys; send more slowly"};
  }
  const int count = static_cast<int>(codes.size());
  {
    // The keys are entered and their session noted under one lock, which the
    // console's wait takes to hear of sessions before it takes a key: so the
    // session a key belongs to has always been told before the key acts
    // (with named users, it decides whose the key is).
    std::lock_guard lock(sessions_mutex_);
    if (!keys_.Enter(codes)) return {503, "the console has not yet taken the keys sent before"};
    if (count > 0)
      sessions_.NoteKeys(request.peer_address, request.user_agent, count, platform::MonotonicMs(),
                         platform::CalendarSeconds(), events_);
  }
  return {202, std::to_string(count) + " keys", count};
}

int64_t ViewRules::DeliverEvents() {
  std::vector<RemoteKeySessionEvent> events;
  int64_t next_end_ms = -1;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.EndIdle(platform::MonotonicMs(), platform::CalendarSeconds(), events_);
    next_end_ms = sessions_.NextIdleEndMs();
    events.swap(events_);
  }
  Deliver(events);
  return next_end_ms;
}

void ViewRules::ViewStopped() {
  std::vector<RemoteKeySessionEvent> events;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.EndAll(platform::CalendarSeconds(), events_);
    events.swap(events_);
  }
  Deliver(events);
}

void ViewRules::Deliver(const std::vector<RemoteKeySessionEvent>& events) const {
  for (const RemoteKeySessionEvent& event : events) {
    const bool started = event.kind == RemoteKeySessionEvent::Kind::Started;
    auto hook = started ? hooks_.started : hooks_.ended;
    if (hook != nullptr) hook(event.session);
  }
}

}  // namespace remote
