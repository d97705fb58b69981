#include "platform/pin_hash.h"

#include <sodium.h>

namespace platform {

namespace {

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::string> HashSecret(std::string_view secret) {
  if (!SodiumReady()) return std::nullopt;
  char hash[crypto_pwhash_STRBYTES] = {};
  // The interactive limits (64 MiB, a few passes): a log-in at the console
  // takes a fraction of a second, a guesser the same per guess.
  if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  return std::string(hash);
}

bool SecretMatches(const std::string& hash, std::string_view secret) {
  if (!SodiumReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace platform
