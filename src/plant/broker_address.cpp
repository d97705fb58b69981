#include "plant/broker_address.h"

#include <algorithm>
#include <cctype>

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

std::optional<int> ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

bool HostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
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
  BrokerAddress address;
  address.tls = scheme->tls;
  address.port = scheme->default_port;
  std::string_view port_text;
  bool has_port = false;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "an IPv6 address lacks its closing bracket";
      return std::nullopt;
    }
    address.host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "unexpected text after the host";
        return std::nullopt;
      }
      has_port = true;
      port_text = after.substr(1);
    }
    const bool hex_and_colons = std::all_of(address.host.begin(), address.host.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
    if (address.host.empty() || !hex_and_colons) {
      error = "not an IPv6 address in the brackets";
      return std::nullopt;
    }
  } else {
    const auto colon = rest.find(':');
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      has_port = true;
      port_text = rest.substr(colon + 1);
    }
    if (address.host.empty()) {
      error = "no host";
      return std::nullopt;
    }
    if (!std::all_of(address.host.begin(), address.host.end(), HostCharacter)) {
      error = "the host may hold only letters, digits, '-', '_' and '.'";
      return std::nullopt;
    }
  }
  if (has_port) {
    const auto port = ParsePort(port_text);
    if (!port) {
      error = "the port must be a number from 1 to 65535";
      return std::nullopt;
    }
    address.port = *port;
  }
  return address;
}

}  // namespace plant
