// The browser view started with its rules: from ZELO_REMOTE (where it
// listens), ZELO_REMOTE_TOKEN (who may type), ZELO_REMOTE_HOSTS (names the
// view also answers under, beside this machine's own) and ZELO_REMOTE_PROXY
// (the address of a TLS proxy in front of it), as the console's
// start does, or from given settings (tests).
#pragma once

#include <string>
#include <vector>

#include "platform/host_port.h"
#include "platform/remote_view.h"
#include "remote/view_rules.h"

namespace remote {

// Starts the view when ZELO_REMOTE is set. Returns an empty text when the
// view runs or was not asked for, else the reason it cannot run (never the
// token).
std::string StartRemoteViewFromEnvironment(const KeySessionHooks& hooks);
// `address` port 0: any free port. An empty token: a view only. The view
// answers under the listen address, this machine's names and addresses and
// `other_names`.
// Beside the listen address and the token: where a TLS proxy in front of the
// view is (ZELO_REMOTE_PROXY), and how long an event stream lasts.
struct ViewExtras {
  std::string trusted_proxy;
  int64_t longest_event_stream_ms = platform::kLongestEventStreamMs;
};
std::string StartRemoteView(const platform::HostPort& address, std::string key_token, const KeySessionHooks& hooks,
                            const std::vector<std::string>& other_names = {}, const ViewExtras& extras = {});

}  // namespace remote
