// When the publisher tries the broker again, and what the operator is told.
//
// Attempts back off: 1 s after the first failure, doubling up to 10 s, so a
// broker that is gone for hours costs one connection attempt every 10 s. A
// broker that refuses the user name or password gets no new attempt for a
// minute: the same credentials will not start working by themselves, and a
// broker must not be hammered with them.
//
// The operator hears of a failure once an outage, on the status line (never
// in a box over the work at the console) and in the service log: the same
// failure again (every retry of a broker that stays away, every reconnection
// of one that drops the console) is not told again until a connection has
// stayed up for a minute. A different failure is news and is told. A broker
// that connects and then acknowledges nothing is told again only after it
// has acknowledged something in between.
//
// A broker closes a connection shortly after taking it when another client
// connects with the same client id: connection after connection closed
// within seconds is told once as such, with the client id.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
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

// A connection that lasts this long ends an outage.
inline constexpr int64_t kSteadyConnectionMs = 60'000;
// Connections the broker closed within this time of taking them, one after
// another, before they are taken for another client with the same id.
inline constexpr int64_t kTakenOverWithinMs = 30'000;
inline constexpr int kTakeoversBeforeTold = 3;

class FailureReports {
 public:
  // The notice to show for this failure, or nullopt when it was told.
  std::optional<std::string> Report(platform::MqttFailure failure);
  // The connection has stayed up for kSteadyConnectionMs: the outage is over.
  void Steady();
  void Acknowledged();

 private:
  std::set<platform::MqttFailure> told_;
};

// Recognises a client id that another client uses too.
class TakeoverWatch {
 public:
  // A connection the broker had taken ended with `failure` after
  // `lasted_ms`. True the one time the pattern is recognised.
  bool Ended(platform::MqttFailure failure, int64_t lasted_ms);

 private:
  int closed_soon_ = 0;
  bool told_ = false;
};

}  // namespace plant
