#include "remote/remote_view_settings.h"

#include <algorithm>
#include <cctype>

namespace remote {

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  return platform::ParseHostPort(text, {.default_host = kDefaultRemoteHost, .default_port = 0}, error);
}

std::string KeyTokenProblem(std::string_view token) {
  if (token.size() < kShortestKeyToken || token.size() > kLongestKeyToken)
    return "the token must have " + std::to_string(kShortestKeyToken) + " to " +
           std::to_string(kLongestKeyToken) + " characters";
  // It travels in an HTTP header: visible ASCII only, no blanks.
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; }))
    return "the token may hold only visible ASCII characters, no blanks";
  return {};
}

}  // namespace remote
