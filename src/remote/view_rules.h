// The browser view's rules, handed to the platform's HTTP adapter at start:
// whom it answers (view_sites.h), who may type (the key token, compared in
// constant time, and the gate that checks one request an address at a time
// and makes an address wait after a wrong token), how fast
// (a bucket of keys), what a request may hold (remote_keys.h), the queue the
// keys wait in for the console, the key sessions and the page.
//
// The adapter's server threads ask AnswerKeys and Page; the console's thread
// takes the keys and the session events from within its key wait. Each part
// guards itself; no lock is held while another is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/remote_view.h"
#include "remote/remote_access.h"
#include "remote/remote_key_queue.h"
#include "remote/remote_key_sessions.h"
#include "remote/view_sites.h"

namespace remote {

// Keys a browser may send in a burst, and how fast the bucket refills.
inline constexpr int kKeyBurst = 40;
inline constexpr int kKeysPerSecond = 20;
// A wrong token is answered (403) only after this long, and its address is
// not checked again before that.
inline constexpr int kRefusalDelayMs = 2000;
// Answers to wrong tokens held back at once; each holds a server thread.
inline constexpr int kMostKeyChecks = 4;
// Addresses remembered for their last wrong token.
inline constexpr std::size_t kMostBarredAddresses = 1024;
// Keys waiting for the console: a request's worth and more, so a second
// request may follow before the first is played.
inline constexpr std::size_t kRemoteKeyQueueCapacity = 128;
// A key session ends after this long without keys from its address.
inline constexpr int64_t kKeySessionIdleMs = 120'000;
inline constexpr std::size_t kMostKeySessions = 16;

// Told when a remote key session starts and when it ends, on the console's
// own thread from within the key wait, never on the server's. Either may be
// left null.
struct KeySessionHooks {
  void (*started)(const RemoteKeySession& session) = nullptr;
  void (*ended)(const RemoteKeySession& session) = nullptr;
};

class ViewRules final : public platform::RemoteViewRules {
 public:
  // An empty token: a view only, keys are refused. `sites`: whom the view
  // answers.
  ViewRules(std::string key_token, KeySessionHooks hooks, ViewSites sites);

  std::string Page() override;
  std::string RefusedSite(const platform::RemoteRequestSite& site) override;
  platform::RemoteAnswer AnswerKeys(const platform::RemoteKeyRequest& request,
                                    const platform::RemotePause& pause) override;

  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  int16_t NextKey() override { return keys_.Next(); }
  int16_t TakeKey() override { return keys_.Take(); }
  std::size_t DropKeys() override { return keys_.Clear(); }
  int64_t DeliverEvents() override;
  void ViewStopped() override;

 private:
  platform::RemoteAnswer CheckedKeys(const platform::RemoteKeyRequest& request, const platform::RemotePause& pause);
  void Deliver(const std::vector<RemoteKeySessionEvent>& events) const;

  const std::string key_token_;
  const KeySessionHooks hooks_;
  const ViewSites sites_;

  std::mutex access_mutex_;
  KeyCheckGate key_checks_{kMostKeyChecks, kRefusalDelayMs, kMostBarredAddresses};
  KeyRateLimit key_rate_{kKeyBurst, kKeysPerSecond};

  RemoteKeyQueue keys_{kRemoteKeyQueueCapacity};

  std::mutex sessions_mutex_;
  RemoteKeySessions sessions_{kKeySessionIdleMs, kMostKeySessions};
  std::vector<RemoteKeySessionEvent> events_;
};

}  // namespace remote
