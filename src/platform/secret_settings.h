// Settings that are secrets (the service password, the broker's user and
// password, the browser view's key token), read where the service manager
// hands them over: a credential file rather than the environment, which
// every child process inherits and which shows in /proc to the same user.
#pragma once

#include <string>

namespace platform {

// The name of the credential that carries a setting: "zelo_" and the
// variable's name after "ZELO_" in lower case, '_' written '-'
// (ZELO_SERVICE_PASSWORD: "zelo_service-password"), the name systemd gives a
// file service-password in the directory of LoadCredential=zelo:DIRECTORY.
std::string CredentialName(const std::string& variable);

// The setting's value: the credential's file in $CREDENTIALS_DIRECTORY when
// there is one (one trailing line break dropped, as an editor leaves it),
// else the environment variable; empty when neither is set.
std::string SecretSetting(const std::string& variable);

}  // namespace platform
