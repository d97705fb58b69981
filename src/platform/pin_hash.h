// PINs and passwords of the console's named users, kept only as slow,
// salted, memory-hard hashes (Argon2id through libsodium), never in the
// clear: a stolen users file costs a guesser the same work per PIN as the
// console spends on one log-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The hash of a secret in libsodium's string form ("$argon2id$v=19$m=..."),
// with a fresh random salt and its own cost parameters, so that a later
// console may raise the cost without making old hashes unreadable.
// Nothing when the library cannot start or has no memory for the hash.
std::optional<std::string> HashSecret(std::string_view secret);

// Whether the secret is the one hashed; compared in constant time by the
// library. False for a text that is no such hash.
bool SecretMatches(const std::string& hash, std::string_view secret);

// Overwrites a secret's bytes before its memory is given back, so that a
// PIN typed at the console lives no longer than the log-in.
void WipeSecret(std::string& secret);

}  // namespace platform
