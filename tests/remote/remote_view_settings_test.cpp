// ZELO_REMOTE's address forms and the rules for ZELO_REMOTE_TOKEN.
#include "remote/remote_view_settings.h"
#include "remote/view_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(RemoteViewSettingsTest, ListenAddressForms) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"8080", "127.0.0.1", 8080},
      {":8080", "127.0.0.1", 8080},
      {"127.0.0.1:1", "127.0.0.1", 1},
      {"0.0.0.0:65535", "0.0.0.0", 65535},
      {"192.168.10.7:80", "192.168.10.7", 80},
      {"localhost:8000", "localhost", 8000},
      {"console-7.plant.example:443", "console-7.plant.example", 443},
      {"[::1]:8080", "::1", 8080},
      {"[::]:9000", "::", 9000},
      {"[fe80::1:2]:9000", "fe80::1:2", 9000},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto address = remote::ParseListenAddress(c.text, error);
    ASSERT_TRUE(address.has_value()) << c.text << ": " << error;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(RemoteViewSettingsTest, ListenAddressMistakesAreNamed) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "port"},
      {":", "port"},
      {"0", "port"},
      {"65536", "port"},
      {"123456", "port"},
      {"80a", "port"},
      {"-80", "port"},
      {"127.0.0.1:", "port"},
      {"127.0.0.1", "port"},
      {"host:+80", "port"},
      {"::1:8080", "[ADDRESS]:PORT"},
      {"[::1]8080", "[ADDRESS]:PORT"},
      {"[::1]", "[ADDRESS]:PORT"},
      {"[]:80", "not an IPv6 address"},
      {"[1.2.3.4]:80", "not an IPv6 address"},
      {"[::g]:80", "not an IPv6 address"},
      {"my host:80", "the host may hold only"},
      {"a/b:80", "the host may hold only"},
      {"http://x:80", "[ADDRESS]:PORT"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(remote::ParseListenAddress(c.text, error).has_value()) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}

TEST(RemoteViewSettingsTest, KeyTokenRules) {
  struct Case {
    std::string token;
    bool usable;
  };
  const Case cases[] = {
      {"0123456789abcdef", true},
      {"Ab3-._~+/=!#$&*0123", true},
      // The HTTP library decodes %XX in headers: such a token never types.
      {"0123456789abcdef%41", false},
      {"0123456789abcdef%", false},
      {std::string(256, 'k'), true},
      {"0123456789abcde", false},
      {"", false},
      {std::string(257, 'k'), false},
      {"0123456789 abcdef", false},
      {"0123456789abcdef\t", false},
      {"0123456789abcdef\x7f", false},
      {"0123456789abcdéf", false},
  };
  for (const Case& c : cases) {
    const std::string problem = remote::KeyTokenProblem(c.token);
    EXPECT_EQ(problem.empty(), c.usable) << c.token << ": " << problem;
    if (!c.token.empty()) {
      EXPECT_EQ(problem.find(c.token), std::string::npos) << "the reason repeats the token";
    }
  }
}

TEST(RemoteViewSettingsTest, TheHostOfAHostHeader) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1:8080", "127.0.0.1"},      {"Weigher-7.Plant.Example.", "weigher-7.plant.example"},
      {"[::1]:8080", "::1"},                {"[fe80::1]", "fe80::1"},
      {"localhost", "localhost"},           {"", ""},
      {"evil.example:80x", ""},             {"[::1", ""},
      {"a b:80", ""},                       {"user@evil.example", ""},
  };
  for (const auto& [header, host] : cases) EXPECT_EQ(remote::HostOfHostHeader(header), host) << header;
}

TEST(RemoteViewSettingsTest, SiteNamesFromTheLauncher) {
  std::string error;
  EXPECT_EQ(remote::ParseSiteNames("Weigher-7.plant.example, 10.0.0.7 ,fe80::7", error),
            (std::vector<std::string>{"weigher-7.plant.example", "10.0.0.7", "fe80::7"}));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(remote::ParseSiteNames("good.example,bad/name", error).empty());
  EXPECT_NE(error.find("bad/name"), std::string::npos) << error;
}

}  // namespace
