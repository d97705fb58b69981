#include "app/plant_publishing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/console_counts.h"
#include "app/console_state.h"
#include "platform/error_stop.h"
#include "link/status_poll.h"
#include "plant/broker_address.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/secret_settings.h"
#include "formats/machine_config.h"
#include "ui/notices.h"

namespace app {

namespace {

// The state and the counts are looked at this often; the publisher sends
// them only when they changed.
constexpr int64_t kSampleMs = 250;

constexpr const char* kSettingNames[] = {"ZELO_MQTT", "ZELO_MQTT_CA", "ZELO_MQTT_USER", "ZELO_MQTT_PASSWORD"};

std::unique_ptr<plant::PlantPublisher> publisher;
bool offering = false;  // started and not yet stopped
int64_t sampled_ms = -kSampleMs;

std::string Setting(const std::map<std::string, std::string>& environment, const char* name) {
  const auto found = environment.find(name);
  return found != environment.end() ? found->second : std::string();
}

}  // namespace

void OfferPlantState() {
  if (!offering) return;
  const int64_t now_ms = platform::MonotonicMs();
  if (now_ms - sampled_ms < kSampleMs) return;
  sampled_ms = now_ms;
  publisher->OfferState(CurrentConsoleStateJson());
  publisher->OfferCounts(ConsoleCountsJson(CurrentConsoleCounts()));
}

namespace {

void StopPlantPublishing() {
  if (!publisher) return;
  offering = false;
  machine_events::Unsubscribe(*publisher);
  publisher->Stop();
}

// The plant's troubles go to the status line and the service log, never in
// a box over the operator's work: the console runs the machine without the
// broker.
void TellOperator(const std::string& notice, int message, const std::string& reason) {
  std::fprintf(stderr, "mqtt: %s (%s)\n", notice.c_str(), reason.c_str());
  ui::PostStatusLineNotice(message, notice);
}

void Log(const std::string& line) { std::fprintf(stderr, "mqtt: %s\n", line.c_str()); }

}  // namespace

std::optional<plant::PublisherSettings> PlantSettingsFromEnvironment(
    const std::map<std::string, std::string>& environment, int machine, const std::string& installation,
    std::string& error) {
  error.clear();
  const std::string url = Setting(environment, "ZELO_MQTT");
  if (url.empty()) return std::nullopt;
  const auto address = plant::ParseBrokerUrl(url, error);
  if (!address) {
    error = "ZELO_MQTT: " + error;
    return std::nullopt;
  }
  plant::PublisherSettings settings;
  settings.endpoint.host = address->host;
  settings.endpoint.port = address->port;
  settings.endpoint.tls = address->tls;
  settings.endpoint.ca_file = Setting(environment, "ZELO_MQTT_CA");
  settings.endpoint.user = Setting(environment, "ZELO_MQTT_USER");
  settings.endpoint.password = Setting(environment, "ZELO_MQTT_PASSWORD");
  // The machine number alone is not unique: two consoles on one broker may
  // both have it (0 on a fresh configuration).
  settings.endpoint.client_id = "zelo-" + std::to_string(machine) + "-" + installation;
  settings.installation = installation;
  if (!settings.endpoint.ca_file.empty() && !address->tls) {
    // A CA asks for TLS: the broker is not reached without it.
    error = "ZELO_MQTT_CA is set, but ZELO_MQTT is not an mqtts:// address";
    return std::nullopt;
  }
  if (!settings.endpoint.ca_file.empty() && !platform::FileExists(settings.endpoint.ca_file)) {
    error = "ZELO_MQTT_CA: no file " + settings.endpoint.ca_file;
    return std::nullopt;
  }
  if (settings.endpoint.user.empty() && !settings.endpoint.password.empty()) {
    error = "ZELO_MQTT_PASSWORD is set without ZELO_MQTT_USER";
    return std::nullopt;
  }
  settings.machine = machine;
  return settings;
}

void StartPlantPublishing() {
  if (publisher) return;
  std::map<std::string, std::string> environment;
  for (const char* name : kSettingNames)
    if (const char* value = std::getenv(name); value != nullptr) environment[name] = value;
  // The broker's user and password may come as the service's credentials.
  for (const char* name : {"ZELO_MQTT_USER", "ZELO_MQTT_PASSWORD"})
    if (std::string value = platform::SecretSetting(name); !value.empty()) environment[name] = value;
  std::string error;
  std::string installation;
  if (environment.count("ZELO_MQTT") != 0 && !environment.at("ZELO_MQTT").empty()) {
    installation = platform::InstallationIdentity(platform::DriveRoot() + "/vxwork/installation.id", error);
    if (installation.empty()) platform::ErrorStop("installation identity: " + error);
  }
  auto settings = PlantSettingsFromEnvironment(environment, static_cast<int>(formats::machine_config.MachNr),
                                               installation, error);
  if (!settings) {
    if (!error.empty()) platform::ErrorStop(error);
    return;
  }
  settings->database_path = platform::DriveRoot() + "/vxwork/production.db";
  settings->tell_operator = TellOperator;
  settings->log = Log;
  publisher = std::make_unique<plant::PlantPublisher>(std::move(*settings));
  publisher->Start();
  machine_events::Subscribe(*publisher);
  offering = true;
  platform::RegisterExitFunction(StopPlantPublishing);
}

}  // namespace app
