#include "plant/connection_policy.h"

#include <gtest/gtest.h>

namespace plant {
namespace {

using platform::MqttFailure;

TEST(ConnectionPolicy, RetriesBackOffAndWaitAMinuteAfterRefusedCredentials) {
  const struct {
    MqttFailure failure;
    int failures;
    int64_t delay_ms;
  } cases[] = {
      {MqttFailure::Unreachable, 1, 1000},     {MqttFailure::Unreachable, 2, 2000},
      {MqttFailure::Closed, 3, 4000},          {MqttFailure::Garbage, 4, 8000},
      {MqttFailure::Tls, 5, 10000},            {MqttFailure::NoAnswer, 100, 10000},
      {MqttFailure::BadCredentials, 1, 60000}, {MqttFailure::NotAuthorised, 1, 60000},
  };
  for (const auto& row : cases) EXPECT_EQ(RetryDelayMs(row.failure, row.failures), row.delay_ms);
}

// Once an outage: a broker that drops the console again and again (or a
// client that takes its id over and over) is told once, until a connection
// has stayed up.
TEST(ConnectionPolicy, AFailureIsToldOnceAnOutage) {
  FailureReports reports;
  EXPECT_EQ(reports.Report(MqttFailure::Unreachable), FailureNotice(MqttFailure::Unreachable));
  EXPECT_FALSE(reports.Report(MqttFailure::Unreachable));
  EXPECT_EQ(reports.Report(MqttFailure::Closed), FailureNotice(MqttFailure::Closed));
  // Connected in between, and closed again within seconds, many times.
  for (int i = 0; i < 25; ++i) {
    EXPECT_FALSE(reports.Report(MqttFailure::Closed));
    EXPECT_FALSE(reports.Report(MqttFailure::Unreachable));
  }
  EXPECT_FALSE(reports.Report(MqttFailure::Ended));
  reports.Steady();
  EXPECT_EQ(reports.Report(MqttFailure::Closed), FailureNotice(MqttFailure::Closed));
}

// A broker that takes every connection and acknowledges nothing: a new
// connection is no news, only an acknowledgement is.
TEST(ConnectionPolicy, NoAcknowledgementIsToldAgainOnlyAfterAnAcknowledgement) {
  FailureReports reports;
  EXPECT_EQ(reports.Report(MqttFailure::NotAcknowledging), FailureNotice(MqttFailure::NotAcknowledging));
  reports.Steady();
  EXPECT_FALSE(reports.Report(MqttFailure::NotAcknowledging));
  reports.Acknowledged();
  EXPECT_EQ(reports.Report(MqttFailure::NotAcknowledging), FailureNotice(MqttFailure::NotAcknowledging));
}

// Connections closed by the broker within seconds of being taken, one after
// another, are a client id taken over: told once. A connection that stays
// up starts the count again; other failures between do not count.
TEST(ConnectionPolicy, ConnectionsClosedSoonAfterAnotherAreToldOnceAsATakeover) {
  const struct {
    MqttFailure failure;
    int64_t lasted_ms;
    bool told;
  } steps[] = {
      {MqttFailure::Closed, 1000, false},       {MqttFailure::Closed, 900, false},
      {MqttFailure::Closed, 70000, false},      // up for over a minute: the count starts again
      {MqttFailure::Closed, 1200, false},       {MqttFailure::NotAcknowledging, 15000, false},
      {MqttFailure::Closed, 800, false},        {MqttFailure::Closed, 1000, true},
      {MqttFailure::Closed, 1000, false},       // told once
  };
  TakeoverWatch watch;
  for (const auto& step : steps) EXPECT_EQ(watch.Ended(step.failure, step.lasted_ms), step.told);
}

}  // namespace
}  // namespace plant
