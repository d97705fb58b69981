/*
 * Parses a host:port text into a HostPort, filling a missing host or port from the rules and
 * writing a one-line reason into error on refusal. A host in brackets must be an IPv6 literal;
 * without brackets at most one colon is allowed.
 */
#include "platform/host_port.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::optional<int> ParsePort(std::string_view text) {
  // At most five digits keeps the sum below 100000, so it cannot overflow; leading zeros pass, so
  // "08080" gives 8080.
  if (text.empty() || text.size() > 5) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int port = 0;
  for (char c : text) port = port * 10 + (c - '0');
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Letters, digits, '-', '_' and '.' (names and IPv4 literals); inside
// brackets hex digits, ':' and '.' (IPv6 literals, with an embedded IPv4
// part).
bool HostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}
bool Ipv6Character(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }

std::optional<HostPort> Refuse(std::string& error, const char* reason) {
  error = reason;
  return std::nullopt;
}

constexpr const char* kIpv6Form = "an IPv6 address is written [ADDRESS]:PORT";

}  // namespace

std::optional<HostPort> ParseHostPort(std::string_view text, const HostPortRules& rules, std::string& error) {
  // A default port of 0 means the text must carry a port, and a text with no colon is then read as
  // the port alone: "8080" gives the default host on 8080.
  const bool port_needed = rules.default_port == 0;
  std::string_view host;
  std::optional<std::string_view> port_text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return Refuse(error, "an IPv6 address lacks its closing bracket");
    host = text.substr(1, close - 1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), Ipv6Character) ||
        host.find(':') == std::string_view::npos)
      return Refuse(error, "not an IPv6 address in the brackets");
    const std::string_view after = text.substr(close + 1);
    if (!after.empty() && after.front() == ':') {
      // An empty text after the colon is left to ParsePort, which refuses it.
      port_text = after.substr(1);
    } else if (port_needed) {
      return Refuse(error, kIpv6Form);
    } else if (!after.empty()) {
      return Refuse(error, "unexpected text after the host");
    }
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
      return Refuse(error, kIpv6Form);
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port_text = text.substr(colon + 1);
    } else if (port_needed) {
      port_text = text;
    } else {
      host = text;
    }
    if (!std::all_of(host.begin(), host.end(), HostCharacter))
      return Refuse(error, "the host may hold only letters, digits, '-', '_' and '.'");
  }
  HostPort address;
  // An empty host, as in ":80", takes the default host; with no default host it is refused.
  address.host = std::string(host.empty() ? rules.default_host : host);
  if (address.host.empty()) return Refuse(error, "no host");
  address.port = rules.default_port;
  if (port_text) {
    const std::optional<int> port = ParsePort(*port_text);
    if (!port) return Refuse(error, "the port must be a number from 1 to 65535");
    address.port = *port;
  }
  return address;
}

}  // namespace platform
