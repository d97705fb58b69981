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

TEST(ConnectionPolicy, AFailureIsToldOnceUntilAConnectionWorked) {
  FailureReports reports;
  EXPECT_EQ(reports.Report(MqttFailure::Unreachable), FailureNotice(MqttFailure::Unreachable));
  EXPECT_FALSE(reports.Report(MqttFailure::Unreachable));
  EXPECT_EQ(reports.Report(MqttFailure::Garbage), FailureNotice(MqttFailure::Garbage));
  EXPECT_FALSE(reports.Report(MqttFailure::Ended));
  reports.Connected();
  EXPECT_EQ(reports.Report(MqttFailure::Garbage), FailureNotice(MqttFailure::Garbage));
}

// A broker that takes every connection and acknowledges nothing: a new
// connection is no news, only an acknowledgement is.
TEST(ConnectionPolicy, NoAcknowledgementIsToldAgainOnlyAfterAnAcknowledgement) {
  FailureReports reports;
  EXPECT_EQ(reports.Report(MqttFailure::NotAcknowledging), FailureNotice(MqttFailure::NotAcknowledging));
  reports.Connected();
  EXPECT_FALSE(reports.Report(MqttFailure::NotAcknowledging));
  reports.Acknowledged();
  reports.Connected();
  EXPECT_EQ(reports.Report(MqttFailure::NotAcknowledging), FailureNotice(MqttFailure::NotAcknowledging));
}

}  // namespace
}  // namespace plant
