// Publishing the machine to the plant's MQTT broker, when ZELO_MQTT names
// one. Without ZELO_MQTT nothing of it runs: no thread, no socket, no
// database connection.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "plant/plant_publisher.h"

namespace app {

// The publisher's settings from the environment (ZELO_MQTT, ZELO_MQTT_CA,
// ZELO_MQTT_USER, ZELO_MQTT_PASSWORD), for this machine number and this
// installation's identity (its client id is zelo-<machine>-<installation>). nullopt
// with an empty error when ZELO_MQTT is not set; nullopt with the reason
// when the settings cannot work (the reason never holds the password).
std::optional<plant::PublisherSettings> PlantSettingsFromEnvironment(
    const std::map<std::string, std::string>& environment, int machine, const std::string& installation,
    std::string& error);

// Starts the publisher from the environment and subscribes it to the machine
// events; the console's thread offers it the state and the counts from the
// poll's turns. Settings that cannot work end the console through the error
// stop. Stopped by the exit functions.
void StartPlantPublishing();

// Every quarter second, a look at what the screen shows and the counts,
// offered to the publisher (which sends them only when they changed); does
// nothing without a publisher. A step of the console's turn.
void OfferPlantState();

}  // namespace app
