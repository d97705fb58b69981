// SHA-256 against the published test vectors (FIPS 180-2, appendix B).
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// HexOf hashes the raw bytes of text as a span of uint8_t and returns the digest in hex.
std::string HexOf(const std::string& text) {
  return DigestHex(Sha256({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

// The empty input hashes padding alone. The 56-byte input needs 56 + 1 + 8 = 65 bytes once padded,
// so its padding spills into a second 64-byte block.
TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace platform
