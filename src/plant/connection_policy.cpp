#include "plant/connection_policy.h"

#include <algorithm>

namespace plant {

namespace {

using platform::MqttFailure;

constexpr int64_t kFirstRetryMs = 1000;
constexpr int64_t kLongestRetryMs = 10000;
constexpr int64_t kCredentialsRetryMs = 60000;

struct FailureRow {
  MqttFailure failure;
  const char* notice;
  int message = 0;  // its number in the message files, the text the operator reads
};
// The Dutch words go to the error output; the main screen shows the message
// of the console's language.
constexpr FailureRow kFailures[] = {
    {MqttFailure::Unreachable, "MQTT-broker weigert de verbinding of is onbereikbaar", 491},
    {MqttFailure::NotFound, "MQTT-broker: naam onbekend", 492},
    {MqttFailure::Closed, "MQTT-broker heeft de verbinding verbroken", 493},
    {MqttFailure::Garbage, "MQTT-broker geeft een ongeldig antwoord", 494},
    {MqttFailure::Tls, "MQTT-broker: TLS mislukt, certificaat niet vertrouwd", 495},
    // Mosquitto answers a wrong password with "not authorised": both are
    // the credentials as far as the operator can tell.
    {MqttFailure::BadCredentials, "MQTT-broker weigert gebruikersnaam of wachtwoord", 496},
    {MqttFailure::NotAuthorised, "MQTT-broker weigert gebruikersnaam of wachtwoord", 496},
    {MqttFailure::Rejected, "MQTT-broker weigert de verbinding", 497},
    {MqttFailure::NoAnswer, "MQTT-broker antwoordt niet", 498},
    {MqttFailure::NotAcknowledging, "MQTT-broker bevestigt niets; opnieuw verbinden", 490},
};
constexpr int kOtherFailureMessage = 499;

bool IsCredentials(MqttFailure failure) {
  return failure == MqttFailure::BadCredentials || failure == MqttFailure::NotAuthorised;
}

}  // namespace

int64_t RetryDelayMs(MqttFailure failure, int failures_in_a_row) {
  if (IsCredentials(failure)) return kCredentialsRetryMs;
  const int doublings = std::clamp(failures_in_a_row - 1, 0, 16);
  return std::min(kFirstRetryMs << doublings, kLongestRetryMs);
}

const char* FailureNotice(MqttFailure failure) {
  for (const FailureRow& row : kFailures)
    if (row.failure == failure) return row.notice;
  return "MQTT-broker: verbinding mislukt";
}

int FailureMessage(MqttFailure failure) {
  for (const FailureRow& row : kFailures)
    if (row.failure == failure) return row.message;
  return kOtherFailureMessage;
}

void FailureReports::Steady() {
  // A broker that takes the connection and then acknowledges nothing does
  // so on every new connection: only a PUBACK shows it has recovered.
  const bool not_acknowledging = told_.count(MqttFailure::NotAcknowledging) != 0;
  told_.clear();
  if (not_acknowledging) told_.insert(MqttFailure::NotAcknowledging);
}

void FailureReports::Acknowledged() { told_.erase(MqttFailure::NotAcknowledging); }

std::optional<std::string> FailureReports::Report(MqttFailure failure) {
  if (failure == MqttFailure::None || failure == MqttFailure::Ended || !told_.insert(failure).second)
    return std::nullopt;
  return std::string(FailureNotice(failure));
}

bool TakeoverWatch::Ended(MqttFailure failure, int64_t lasted_ms) {
  if (failure == MqttFailure::Closed && lasted_ms < kTakenOverWithinMs) {
    ++closed_soon_;
  } else if (lasted_ms >= kSteadyConnectionMs) {
    closed_soon_ = 0;
  }
  if (told_ || closed_soon_ < kTakeoversBeforeTold) return false;
  told_ = true;
  return true;
}

}  // namespace plant
