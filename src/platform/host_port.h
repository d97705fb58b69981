// A place on the network as the launcher's settings write it: "HOST:PORT",
// "[IPv6]:PORT", and the short forms a setting allows where it has a
// default. One reading for every setting that names one (the plant's broker,
// the browser view's listen address). Pure text rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HostPort {
  std::string host;  // a name or an address literal, IPv6 without brackets
  int port = 0;      // 1..65535
};

struct HostPortRules {
  // Taken when the text names no host ("PORT", ":PORT"); empty: a host must
  // be named.
  std::string_view default_host;
  // Taken when the text names no port ("HOST", "[IPv6]"); 0: a port must be
  // named, and a text without ':' is the port alone.
  int default_port = 0;
};

// The host and port, or nullopt with the reason in `error`. The reason never
// repeats the text, which might hold a password by mistake.
std::optional<HostPort> ParseHostPort(std::string_view text, const HostPortRules& rules, std::string& error);

}  // namespace platform
