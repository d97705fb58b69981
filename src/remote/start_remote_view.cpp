#include "remote/start_remote_view.h"

#include <cstdlib>
#include <memory>

#include "platform/remote_view.h"
#include "remote/remote_view_settings.h"

namespace remote {

std::string StartRemoteViewFromEnvironment(const KeySessionHooks& hooks) {
  const char* address_text = std::getenv("ZELO_REMOTE");
  if (address_text == nullptr || *address_text == '\0') return {};
  std::string error;
  auto address = ParseListenAddress(address_text, error);
  if (!address) return std::string("ZELO_REMOTE=") + address_text + ": " + error;
  std::string key_token;
  if (const char* token = std::getenv("ZELO_REMOTE_TOKEN"); token != nullptr && *token != '\0') {
    if (std::string problem = KeyTokenProblem(token); !problem.empty()) return "ZELO_REMOTE_TOKEN: " + problem;
    key_token = token;
  }
  if (std::string start_error = StartRemoteView(*address, std::move(key_token), hooks); !start_error.empty())
    return std::string("ZELO_REMOTE=") + address_text + ": " + start_error;
  return {};
}

std::string StartRemoteView(const platform::HostPort& address, std::string key_token, const KeySessionHooks& hooks) {
  return platform::StartRemoteView({address, std::make_shared<ViewRules>(std::move(key_token), hooks)});
}

}  // namespace remote
