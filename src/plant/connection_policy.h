// When the publisher tries the broker again, and what the operator is told.
//
// Attempts back off: 1 s after the first failure, doubling up to 10 s, so a
// broker that is gone for hours costs one connection attempt every 10 s. A
// broker that refuses the user name or password gets no new attempt for a
// minute: the same credentials will not start working by themselves, and a
// broker must not be hammered with them.
//
// The operator hears of a failure once, in a notice over the main screen;
// the same failure again (every retry of a broker that stays away) is not
// told again until a connection has worked in between. A different failure
// is news and is told. A broker that connects and then acknowledges nothing
// is told again only after it has acknowledged something in between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/mqtt_connection.h"

namespace plant {

// The pause before the next attempt after `failures_in_a_row` (1 or more)
// failed or broken connections, the last one with `failure`.
int64_t RetryDelayMs(platform::MqttFailure failure, int failures_in_a_row);

// The operator's text for a failure (Dutch; also for the service log).
const char* FailureNotice(platform::MqttFailure failure);
// The number of that text in the message files, which hold it in every
// language; 0 for a text shown in Dutch only.
int FailureMessage(platform::MqttFailure failure);

class FailureReports {
 public:
  // The notice to show for this failure, or nullopt when it was told.
  std::optional<std::string> Report(platform::MqttFailure failure);
  void Connected();
  void Acknowledged() { last_told_ = platform::MqttFailure::None; }

 private:
  platform::MqttFailure last_told_ = platform::MqttFailure::None;
};

}  // namespace plant
