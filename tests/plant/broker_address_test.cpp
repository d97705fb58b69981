#include "plant/broker_address.h"

#include <gtest/gtest.h>

namespace plant {
namespace {

struct GoodUrl {
  const char* url;
  bool tls;
  const char* host;
  int port;
};

TEST(BrokerAddress, AddressesThatWork) {
  const GoodUrl cases[] = {
      {"mqtt://broker.plant.local", false, "broker.plant.local", 1883},
      {"mqtts://broker", true, "broker", 8883},
      {"mqtt://10.0.0.5:1884", false, "10.0.0.5", 1884},
      {"MQTTS://Broker:443/", true, "Broker", 443},
      {"mqtt://[::1]:1883", false, "::1", 1883},
      {"mqtts://[fe80::1]", true, "fe80::1", 8883},
      {"mqtt://host:65535", false, "host", 65535},
  };
  for (const GoodUrl& good : cases) {
    SCOPED_TRACE(good.url);
    std::string error;
    const auto address = ParseBrokerUrl(good.url, error);
    ASSERT_TRUE(address) << error;
    EXPECT_EQ(address->tls, good.tls);
    EXPECT_EQ(address->host, good.host);
    EXPECT_EQ(address->port, good.port);
  }
}

struct BadUrl {
  const char* url;
  const char* error;
};

TEST(BrokerAddress, AddressesRefusedWithTheReasonAndNeverTheText) {
  const BadUrl cases[] = {
      {"", "must start with mqtt:// or mqtts://"},
      {"http://broker", "must start with mqtt:// or mqtts://"},
      {"tcp://broker:1883", "must start with mqtt:// or mqtts://"},
      {"mqtt://", "no host"},
      {"mqtt://:1883", "no host"},
      {"mqtt://broker:", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:0", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:65536", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:18x3", "the port must be a number from 1 to 65535"},
      {"mqtt://broker:1883/topic", "the port must be a number from 1 to 65535"},
      {"mqtt://broker/topic", "the host may hold only letters, digits, '-', '_' and '.'"},
      {"mqtt://bro ker", "the host may hold only letters, digits, '-', '_' and '.'"},
      {"mqtt://user:s3cret@broker", "no user name or password in the address; use ZELO_MQTT_USER and ZELO_MQTT_PASSWORD"},
      {"mqtt://[::1", "an IPv6 address lacks its closing bracket"},
      {"mqtt://[]:1883", "not an IPv6 address in the brackets"},
      {"mqtt://[::1]x", "unexpected text after the host"},
  };
  for (const BadUrl& bad : cases) {
    SCOPED_TRACE(bad.url);
    std::string error;
    EXPECT_FALSE(ParseBrokerUrl(bad.url, error));
    EXPECT_EQ(error, bad.error);
  }
}

}  // namespace
}  // namespace plant
