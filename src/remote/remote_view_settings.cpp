/*
 * Turns the launcher's texts into checked settings: the listen address goes to the platform's
 * host-port parser with the loopback host as default, the proxy address is lowered and judged by
 * its characters as IPv4 or IPv6 shape, and a key token is judged by its length and characters.
 */
#include "remote/remote_view_settings.h"

#include <algorithm>
#include <cctype>

namespace remote {

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  return platform::ParseHostPort(text, {.default_host = kDefaultRemoteHost, .default_port = 0}, error);
}

std::string TrustedProxyAddress(std::string_view text, std::string& error) {
  std::string address;
  for (const char c : text) address += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool four = !address.empty() && std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  }) && std::count(address.begin(), address.end(), '.') == 3;
  const bool six = address.find(':') != std::string::npos && std::all_of(address.begin(), address.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
  });
  if (!four && !six) {
    error = "\"" + std::string(text) + "\" is no IP address (the proxy's address, as 127.0.0.1)";
    return {};
  }
  // Cleared on success, because callers such as StartRemoteViewFromEnvironment test error.empty()
  // to tell failure from success.
  error.clear();
  return address;
}

std::string KeyTokenProblem(std::string_view token) {
  if (token.size() < kShortestKeyToken || token.size() > kLongestKeyToken)
    return "the token must have " + std::to_string(kShortestKeyToken) + " to " +
           std::to_string(kLongestKeyToken) + " characters";
  // It travels in an HTTP header: visible ASCII only, no blanks.
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; }))
    return "the token may hold only visible ASCII characters, no blanks";
  // The HTTP library decodes %XX in header values: a token holding '%'
  // could never be sent as it stands.
  if (token.find('%') != std::string_view::npos)
    return "the token may not hold '%' (letters, digits and the other visible ASCII characters only)";
  return {};
}

}  // namespace remote
