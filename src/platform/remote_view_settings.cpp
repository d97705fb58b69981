/*
 * Turns a listen address text into a host and port, and checks a key token's length and
 * characters. ParseListenAddress takes "[IPV6]:PORT", "HOST:PORT", ":PORT" or a bare "PORT"; a
 * missing or empty host keeps kDefaultRemoteHost. Each failure sets error and returns nullopt.
 */
#include "platform/remote_view_settings.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Five digits at most keeps value within int before the range check: "99999" is refused by it, "0"
// too, and "08080" is taken as 8080.
bool ParsePort(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// Letters, digits, '-', '.' (names and IPv4 literals); inside brackets hex
// digits, ':' and '.' (IPv6 literals, with an embedded IPv4 part).
bool HostNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.'; }
bool Ipv6Character(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  ListenAddress address;
  address.host = kDefaultRemoteHost;
  std::string_view port_text = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    // "]:" must follow the address directly, so "[::1]" with no port is refused.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "an IPv6 address is written [ADDRESS]:PORT";
      return std::nullopt;
    }
    const std::string_view host = text.substr(1, close - 1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), Ipv6Character) ||
        host.find(':') == std::string_view::npos) {
      error = "not an IPv6 address";
      return std::nullopt;
    }
    address.host = std::string(host);
    port_text = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    const std::string_view host = text.substr(0, colon);
    // The last colon splits host from port; a colon left in the host means unbracketed IPv6, such
    // as "::1:80", which is refused.
    if (host.find(':') != std::string_view::npos) {
      error = "an IPv6 address is written [ADDRESS]:PORT";
      return std::nullopt;
    }
    // ":8080" leaves the default host in place.
    if (!host.empty()) {
      if (!std::all_of(host.begin(), host.end(), HostNameCharacter)) {
        error = "not a host name or address";
        return std::nullopt;
      }
      address.host = std::string(host);
    }
    port_text = text.substr(colon + 1);
  }
  // With no colon at all, the whole text is the port.
  if (!ParsePort(port_text, address.port)) {
    error = "the port must be a number from 1 to 65535";
    return std::nullopt;
  }
  return address;
}

std::string KeyTokenProblem(std::string_view token) {
  if (token.size() < kShortestKeyToken || token.size() > kLongestKeyToken)
    return "the token must have " + std::to_string(kShortestKeyToken) + " to " +
           std::to_string(kLongestKeyToken) + " characters";
  // It travels in an HTTP header: visible ASCII only, no blanks.
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; }))
    return "the token may hold only visible ASCII characters, no blanks";
  // An empty text means the token is acceptable.
  return {};
}

}  // namespace platform
