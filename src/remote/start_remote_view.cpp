/*
 * Reads the view's environment settings in a fixed order (listen address, key token, extra host
 * names, proxy address) and stops at the first bad one, returning its variable's name and the
 * reason. It then gathers the names the view answers under and hands the address, a shared
 * ViewRules and the extras to the platform, which starts the server.
 */
#include "remote/start_remote_view.h"

#include <cstdlib>
#include <memory>

#include "platform/machine_names.h"
#include "platform/remote_view.h"
#include "platform/secret_settings.h"
#include "remote/remote_view_settings.h"

namespace remote {

std::string StartRemoteViewFromEnvironment(const KeySessionHooks& hooks) {
  const char* address_text = std::getenv("ZELO_REMOTE");
  // An unset or empty ZELO_REMOTE means no view was asked for, so the result is empty, the same as
  // a running view.
  if (address_text == nullptr || *address_text == '\0') return {};
  std::string error;
  auto address = ParseListenAddress(address_text, error);
  if (!address) return std::string("ZELO_REMOTE=") + address_text + ": " + error;
  std::string key_token;
  // An empty token is no error and starts a read-only view. A bad token is refused with the
  // problem text alone, which never repeats the token.
  if (const std::string token = platform::SecretSetting("ZELO_REMOTE_TOKEN"); !token.empty()) {
    if (std::string problem = KeyTokenProblem(token); !problem.empty()) return "ZELO_REMOTE_TOKEN: " + problem;
    key_token = token;
  }
  std::vector<std::string> other_names;
  // Any bad name makes ParseSiteNames return nothing and set `error`, so one wrong entry stops the
  // whole start.
  if (const char* hosts = std::getenv("ZELO_REMOTE_HOSTS"); hosts != nullptr) {
    other_names = ParseSiteNames(hosts, error);
    if (!error.empty()) return "ZELO_REMOTE_HOSTS: " + error;
  }
  ViewExtras extras;
  // An empty ZELO_REMOTE_PROXY is treated as unset, and trusted_proxy stays empty.
  if (const char* proxy = std::getenv("ZELO_REMOTE_PROXY"); proxy != nullptr && *proxy != '\0') {
    extras.trusted_proxy = TrustedProxyAddress(proxy, error);
    if (!error.empty()) return "ZELO_REMOTE_PROXY: " + error;
  }
  if (std::string start_error = StartRemoteView(*address, std::move(key_token), hooks, other_names, extras);
      !start_error.empty())
    return std::string("ZELO_REMOTE=") + address_text + ": " + start_error;
  return {};
}

std::string StartRemoteView(const platform::HostPort& address, std::string key_token, const KeySessionHooks& hooks,
                            const std::vector<std::string>& other_names, const ViewExtras& extras) {
  std::vector<std::string> names = platform::MachineNamesAndAddresses();
  // A wildcard listen address is no name a browser uses; the machine's
  // addresses are in the list already.
  if (address.host != "0.0.0.0" && address.host != "::") names.push_back(address.host);
  names.insert(names.end(), other_names.begin(), other_names.end());
  platform::RemoteViewSettings settings;
  settings.address = address;
  // ViewSites lowers each name, drops a final dot and skips empty ones, so a name listed both by
  // the machine and in ZELO_REMOTE_HOSTS is held once.
  settings.rules = std::make_shared<ViewRules>(std::move(key_token), hooks, ViewSites(names));
  settings.trusted_proxy = extras.trusted_proxy;
  settings.longest_event_stream_ms = extras.longest_event_stream_ms;
  return platform::StartRemoteView(settings);
}

}  // namespace remote
