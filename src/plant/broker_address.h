// Where the plant's broker is: ZELO_MQTT as "mqtt://host:port" (plain TCP,
// port 1883 when left out) or "mqtts://host:port" (TLS, port 8883). An IPv6
// address is written in brackets ("mqtt://[::1]:1883"). User name and
// password never go into this text: they come from ZELO_MQTT_USER and
// ZELO_MQTT_PASSWORD, so no log or error that shows the address shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plant {

struct BrokerAddress {
  bool tls = false;
  std::string host;
  int port = 0;
};

// The address, or nullopt with the reason in `error`. The reason never
// repeats the text given, which might hold a password by mistake.
std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& error);

}  // namespace plant
