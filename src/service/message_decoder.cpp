#include "service/message_decoder.h"

namespace service {
namespace {

// The compressed bits, most significant first; past the end only zeros.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint16_t Next() {
    const std::size_t byte = bit_ / 8;
    const int shift = 7 - static_cast<int>(bit_ % 8);
    ++bit_;
    return byte < bytes_.size() ? static_cast<uint16_t>((bytes_[byte] >> shift) & 1) : 0;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t bit_ = 0;
};

constexpr uint16_t kTopBit = 0x8000;
constexpr uint16_t kSecondBit = 0x4000;

}  // namespace

std::string DecodeSymbols(const MessageModel& model, std::span<const uint8_t> bytes, int count) {
  BitReader bits(bytes);
  uint16_t low = 0;
  uint16_t high = 0xFFFF;
  uint16_t code = 0;
  for (int i = 0; i < 16; ++i) code = static_cast<uint16_t>((code << 1) | bits.Next());

  // The products stay inside 32 bits for every model a file can hold; they
  // are worked out in 64 so that no model, however garbled, can overflow.
  const int64_t scale = model.Scale();
  std::string symbols;
  for (int k = 0; k < count; ++k) {
    const int64_t range = static_cast<int64_t>(high) - low + 1;
    if (scale < 1 || range < 1) break;  // only a garbled model gets here
    const int64_t offset = static_cast<uint16_t>(code - low);
    const int64_t target = ((offset + 1) * scale - 1) / range;
    int c = 255;
    while (c > -1 && model.At(c) > target) --c;
    high = static_cast<uint16_t>(low + (range * model.At(c + 1)) / scale - 1);
    low = static_cast<uint16_t>(low + (range * model.At(c)) / scale);
    // Shift out the bits on which low and high agree; when they straddle the
    // middle closely (low 01..., high 10...), drop the second bit instead.
    for (;;) {
      if ((high & kTopBit) == (low & kTopBit)) {
        // shift below
      } else if ((low & kSecondBit) != 0 && (high & kSecondBit) == 0) {
        code ^= kSecondBit;
        low &= 0x3FFF;
        high |= kSecondBit;
      } else {
        break;
      }
      low = static_cast<uint16_t>(low << 1);
      high = static_cast<uint16_t>((high << 1) | 1);
      code = static_cast<uint16_t>((code << 1) | bits.Next());
    }
    symbols += static_cast<char>(c);
  }
  return symbols;
}

std::string ApplyEscapes(std::string_view symbols) {
  std::string text;
  char prev = 0;
  for (const char c : symbols) {
    if (prev == '\\' && c == '\\') {
      prev = 0;
      continue;
    }
    if (prev == '\\' && (c == 'n' || c == 'p' || c == 'r')) {
      text.back() = c == 'n' ? '\n' : c == 'r' ? '\r' : '\0';
      prev = text.back();
      continue;
    }
    text += c;
    prev = c;
  }
  return text.substr(0, text.find('\0'));
}

}  // namespace service
