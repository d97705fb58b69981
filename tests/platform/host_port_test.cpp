// One reading of "HOST:PORT" for the broker's address (a host must be named,
// the port has a default) and the browser view's listen address (the host
// has a default, a port must be named).
#include "platform/host_port.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr HostPortRules kBroker{.default_host = {}, .default_port = 1883};
constexpr HostPortRules kListen{.default_host = "127.0.0.1", .default_port = 0};

struct Case {
  const char* text;
  HostPortRules rules;
  const char* host;   // nullptr: refused
  int port;
  const char* error;  // the reason when refused
};

TEST(HostPort, FormsAndMistakes) {
  const Case cases[] = {
      // IPv4 and names
      {"10.0.0.5:1884", kBroker, "10.0.0.5", 1884, ""},
      {"10.0.0.5", kBroker, "10.0.0.5", 1883, ""},
      {"192.168.10.7:80", kListen, "192.168.10.7", 80, ""},
      {"broker.plant.local", kBroker, "broker.plant.local", 1883, ""},
      {"plant_broker-2:8883", kBroker, "plant_broker-2", 8883, ""},
      {"localhost:8000", kListen, "localhost", 8000, ""},
      // [IPv6]:port
      {"[::1]:1883", kBroker, "::1", 1883, ""},
      {"[fe80::1]", kBroker, "fe80::1", 1883, ""},
      {"[::]:9000", kListen, "::", 9000, ""},
      {"[::ffff:10.0.0.1]:80", kListen, "::ffff:10.0.0.1", 80, ""},
      {"[::1]", kListen, nullptr, 0, "an IPv6 address is written [ADDRESS]:PORT"},
      {"[::1]x", kBroker, nullptr, 0, "unexpected text after the host"},
      {"[::1", kListen, nullptr, 0, "an IPv6 address lacks its closing bracket"},
      {"[]:80", kListen, nullptr, 0, "not an IPv6 address in the brackets"},
      {"[1.2.3.4]:80", kBroker, nullptr, 0, "not an IPv6 address in the brackets"},
      {"::1:8080", kListen, nullptr, 0, "an IPv6 address is written [ADDRESS]:PORT"},
      {"::1", kBroker, nullptr, 0, "an IPv6 address is written [ADDRESS]:PORT"},
      // the port alone, or missing
      {"8080", kListen, "127.0.0.1", 8080, ""},
      {":8080", kListen, "127.0.0.1", 8080, ""},
      {"127.0.0.1", kListen, nullptr, 0, "the port must be a number from 1 to 65535"},
      {"broker:", kBroker, nullptr, 0, "the port must be a number from 1 to 65535"},
      // invalid ports, 0 and 65536 at the edges
      {"host:1", kBroker, "host", 1, ""},
      {"host:65535", kListen, "host", 65535, ""},
      {"host:0", kBroker, nullptr, 0, "the port must be a number from 1 to 65535"},
      {"host:65536", kListen, nullptr, 0, "the port must be a number from 1 to 65535"},
      {"host:123456", kListen, nullptr, 0, "the port must be a number from 1 to 65535"},
      {"host:+80", kListen, nullptr, 0, "the port must be a number from 1 to 65535"},
      {"host:80a", kBroker, nullptr, 0, "the port must be a number from 1 to 65535"},
      // hosts that are none
      {"my host:80", kListen, nullptr, 0, "the host may hold only letters, digits, '-', '_' and '.'"},
      {"a/b", kBroker, nullptr, 0, "the host may hold only letters, digits, '-', '_' and '.'"},
      {":1883", kBroker, nullptr, 0, "no host"},
      // empty
      {"", kBroker, nullptr, 0, "no host"},
      {"", kListen, nullptr, 0, "the port must be a number from 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto place = ParseHostPort(c.text, c.rules, error);
    if (c.host == nullptr) {
      EXPECT_FALSE(place);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(place) << error;
    EXPECT_EQ(place->host, c.host);
    EXPECT_EQ(place->port, c.port);
  }
}

}  // namespace
}  // namespace platform
