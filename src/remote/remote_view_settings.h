// What the launcher says about the browser view: where it listens
// (ZELO_REMOTE) and the token that lets a browser send keys
// (ZELO_REMOTE_TOKEN). Pure text rules, testable on their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host_port.h"

namespace remote {

// The view listens only where it is told; a bare port means this machine's
// loopback address, so nothing is reachable from the network by accident.
inline constexpr const char* kDefaultRemoteHost = "127.0.0.1";

using ListenAddress = platform::HostPort;

// "PORT", ":PORT", "HOST:PORT" or "[IPv6]:PORT". nullopt with the reason when
// the text is none of these.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

// The address of the TLS proxy in front of the view (ZELO_REMOTE_PROXY): an
// IPv4 or IPv6 address as the view sees the proxy's connections come
// (127.0.0.1 for a proxy on this PC). Empty with the reason in `error` when
// the text is no address.
std::string TrustedProxyAddress(std::string_view text, std::string& error);

// Shortest token accepted: the refusal delay slows guessing, the length makes
// it hopeless.
inline constexpr std::size_t kShortestKeyToken = 16;
inline constexpr std::size_t kLongestKeyToken = 256;

// Empty when the token may be used, else why not: 16 to 256 visible ASCII
// characters, no blanks and no '%'. The reason never repeats the token.
std::string KeyTokenProblem(std::string_view token);

}  // namespace remote
