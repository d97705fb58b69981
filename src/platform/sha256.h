// SHA-256 of a byte string, from the system's cryptographic library, for the
// chained entries of the audit trail.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::span<const uint8_t> bytes);
// The digest in lower-case hexadecimal (64 characters).
std::string DigestHex(const Sha256Digest& digest);

}  // namespace platform
