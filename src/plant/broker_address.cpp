/*
 * Turns a broker URL into TLS flag, host and port. It matches the scheme case-insensitively, drops
 * one trailing slash, refuses any user part, then lets ParseHostPort read host and port, using the
 * scheme's default port when none is given.
 */
#include "plant/broker_address.h"

#include <algorithm>
#include <cctype>

#include "platform/host_port.h"

namespace plant {

namespace {

struct Scheme {
  std::string_view prefix;
  bool tls;
  int default_port;
};
constexpr Scheme kSchemes[] = {
    {"mqtt://", false, 1883},
    {"mqtts://", true, 8883},
};

bool StartsWithCaseless(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& error) {
  const Scheme* scheme = nullptr;
  for (const Scheme& candidate : kSchemes)
    if (StartsWithCaseless(url, candidate.prefix)) scheme = &candidate;
  if (scheme == nullptr) {
    error = "must start with mqtt:// or mqtts://";
    return std::nullopt;
  }
  std::string_view rest = url.substr(scheme->prefix.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos) {
    error = "no user name or password in the address; use ZELO_MQTT_USER and ZELO_MQTT_PASSWORD";
    return std::nullopt;
  }
  const auto place = platform::ParseHostPort(rest, {.default_host = {}, .default_port = scheme->default_port}, error);
  if (!place) return std::nullopt;
  return BrokerAddress{scheme->tls, place->host, place->port};
}

}  // namespace plant
