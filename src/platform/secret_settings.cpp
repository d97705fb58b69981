/*
 * Looks a secret up first as a file in the service manager's credential directory and only then in
 * the environment; CredentialName builds that file's name from the variable.
 */
#include "platform/secret_settings.h"

#include <cctype>
#include <cstdlib>

#include "platform/files.h"

namespace platform {
namespace {

// A password or token, not a file to be read whole whatever its size.
constexpr std::size_t kLongestSecretBytes = 4096;

}  // namespace

std::string CredentialName(const std::string& variable) {
  const std::string prefix = "ZELO_";
  // A variable without the ZELO_ prefix is used whole: API_KEY becomes zelo_api-key.
  std::string rest = variable.compare(0, prefix.size(), prefix) == 0 ? variable.substr(prefix.size()) : variable;
  for (char& c : rest) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "zelo_" + rest;
}

std::string SecretSetting(const std::string& variable) {
  if (const char* directory = std::getenv("CREDENTIALS_DIRECTORY"); directory != nullptr && *directory != '\0') {
    if (auto bytes = ReadFileBytes(std::string(directory) + "/" + CredentialName(variable), kLongestSecretBytes)) {
      std::string value(bytes->begin(), bytes->end());
      // One "\n" is dropped, then one "\r": "secret\r\n" gives "secret", but "secret\n\n" keeps
      // one line break.
      if (!value.empty() && value.back() == '\n') value.pop_back();
      if (!value.empty() && value.back() == '\r') value.pop_back();
      return value;
    }
  }
  const char* value = std::getenv(variable.c_str());
  return value != nullptr ? value : "";
}

}  // namespace platform
