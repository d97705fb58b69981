// The token check, the key rate limit and the gate that lets one key request
// from each address, and only a few in all, be answered at a time.
#include "remote/remote_access.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RemoteAccessTest, OnlyTheBearerTokenItselfMatches) {
  const std::string token = "0123456789abcdefXYZ";
  struct Case {
    std::string header;
    bool matches;
  };
  const Case cases[] = {
      {"Bearer 0123456789abcdefXYZ", true},
      {"Bearer 0123456789abcdefXYz", false},
      {"Bearer 1123456789abcdefXYZ", false},
      {"Bearer 0123456789abcdefXY", false},
      {"Bearer 0123456789abcdefXYZZ", false},
      {"bearer 0123456789abcdefXYZ", false},
      {"Basic 0123456789abcdefXYZ", false},
      {"Bearer  0123456789abcdefXYZ", false},
      {"0123456789abcdefXYZ", false},
      {"Bearer ", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(remote::BearerTokenMatches(c.header, token), c.matches) << c.header;
  EXPECT_FALSE(remote::BearerTokenMatches("Bearer ", "")) << "no token configured matches nothing";
}

TEST(RemoteAccessTest, KeyRateLimitTakesABurstThenRefills) {
  remote::KeyRateLimit limit(40, 20);
  EXPECT_FALSE(limit.Take(41, 1000)) << "more than a burst at once";
  EXPECT_TRUE(limit.Take(30, 1000));
  EXPECT_TRUE(limit.Take(10, 1000));
  EXPECT_FALSE(limit.Take(1, 1000));
  EXPECT_FALSE(limit.Take(1, 1049)) << "20 keys a second: one key takes 50 ms";
  EXPECT_TRUE(limit.Take(1, 1050));
  EXPECT_FALSE(limit.Take(11, 1550));
  EXPECT_TRUE(limit.Take(10, 1550));
  // Never more than a burst, however long the pause.
  EXPECT_FALSE(limit.Take(41, 100000));
  EXPECT_TRUE(limit.Take(40, 100000));
  // A clock that does not move on gives nothing back.
  EXPECT_FALSE(limit.Take(1, 90000));
  EXPECT_TRUE(limit.Take(0, 90000));
}

TEST(RemoteAccessTest, KeyCheckGateOneAtATimePerAddressAndAWaitAfterAWrongToken) {
  remote::KeyCheckGate gate(2, 2000, 3);
  EXPECT_TRUE(gate.Begin("10.0.0.1", 0));
  EXPECT_FALSE(gate.Begin("10.0.0.1", 0)) << "a second request from the same address";
  // Wrong tokens from other addresses: two answers held back, the third
  // answered at once; each of them waits before its next check.
  for (const char* guesser : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) ASSERT_TRUE(gate.Begin(guesser, 0)) << guesser;
  EXPECT_TRUE(gate.Wrong("10.0.0.2", 0));
  EXPECT_TRUE(gate.Wrong("10.0.0.3", 0));
  EXPECT_FALSE(gate.Wrong("10.0.0.4", 0)) << "every place for holding an answer is taken";
  for (const char* guesser : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) gate.End(guesser);
  EXPECT_FALSE(gate.Begin("10.0.0.2", 1999)) << "too soon after its wrong token";
  // The guessers never take the token holder's chance.
  gate.End("10.0.0.1");
  EXPECT_TRUE(gate.Begin("10.0.0.1", 1000));
  gate.End("10.0.0.1");
  EXPECT_TRUE(gate.Begin("10.0.0.2", 2000)) << "its wait is over";
  gate.EndHold();
  gate.EndHold();
  EXPECT_TRUE(gate.Wrong("10.0.0.2", 2000)) << "a place for holding is free again";
}

TEST(RemoteAccessTest, KeyCheckGateRemembersABoundedNumberOfWrongAddresses) {
  remote::KeyCheckGate gate(1, 2000, 3);
  for (int i = 0; i < 5; ++i) {
    const std::string address = "10.0.1." + std::to_string(i);
    ASSERT_TRUE(gate.Begin(address, i));
    gate.Wrong(address, i);
    gate.End(address);
  }
  // The two whose waits end first were forgotten; the last three still wait.
  EXPECT_TRUE(gate.Begin("10.0.1.0", 10));
  EXPECT_TRUE(gate.Begin("10.0.1.1", 10));
  for (const char* waiting : {"10.0.1.2", "10.0.1.3", "10.0.1.4"}) EXPECT_FALSE(gate.Begin(waiting, 10)) << waiting;
}

}  // namespace
