/*
 * Hashes bytes with OpenSSL's one-shot EVP_Digest into a fixed 32-byte array and writes a digest
 * out as hexadecimal.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace platform {

Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

std::string DigestHex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) {
    // The high nibble comes first: byte 0xA7 becomes "a7".
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace platform
