// Secrets read from the service manager's credentials before the
// environment.
#include "platform/secret_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/test_support.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  test_support::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

TEST(SecretSettings, CredentialNamesFollowTheVariables) {
  EXPECT_EQ(platform::CredentialName("ZELO_SERVICE_PASSWORD"), "zelo_service-password");
  EXPECT_EQ(platform::CredentialName("ZELO_MQTT_USER"), "zelo_mqtt-user");
  EXPECT_EQ(platform::CredentialName("ZELO_MQTT_PASSWORD"), "zelo_mqtt-password");
  EXPECT_EQ(platform::CredentialName("ZELO_REMOTE_TOKEN"), "zelo_remote-token");
}

// A credential (as systemd's LoadCredential= hands it over) takes the place
// of the variable; its one trailing line break is an editor's, not the
// secret's. Without one the variable counts; without either, nothing.
TEST(SecretSettings, CredentialBeforeEnvironment) {
  test_support::TempDir dir;
  WriteText(dir.file("zelo_service-password"), "Geheim 7\n");
  WriteText(dir.file("zelo_remote-token"), "token-without-line-break");
  setenv("CREDENTIALS_DIRECTORY", dir.path().c_str(), 1);
  setenv("ZELO_SERVICE_PASSWORD", "from-the-environment", 1);
  setenv("ZELO_MQTT_USER", "plant-user", 1);
  unsetenv("ZELO_MQTT_PASSWORD");
  EXPECT_EQ(platform::SecretSetting("ZELO_SERVICE_PASSWORD"), "Geheim 7");
  EXPECT_EQ(platform::SecretSetting("ZELO_REMOTE_TOKEN"), "token-without-line-break");
  EXPECT_EQ(platform::SecretSetting("ZELO_MQTT_USER"), "plant-user");
  EXPECT_EQ(platform::SecretSetting("ZELO_MQTT_PASSWORD"), "");
  unsetenv("CREDENTIALS_DIRECTORY");
  EXPECT_EQ(platform::SecretSetting("ZELO_SERVICE_PASSWORD"), "from-the-environment");
  unsetenv("ZELO_SERVICE_PASSWORD");
  unsetenv("ZELO_MQTT_USER");
}

}  // namespace
