#include "formats/message_decoder.h"

#include <algorithm>

namespace formats {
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

// The symbol whose range holds the target: going down from 255, the first c
// with t[c] <= target, and -1 (the floor) when there is none. Counts that
// rise, as every real model's do, are searched by halving.
int SymbolAt(const MessageModel& model, int32_t target, bool rising) {
  if (rising) {
    const auto first = model.counts.begin() + 1;  // t[0]
    return static_cast<int>(std::upper_bound(first, first + 256, target,
                                             [](int32_t value, int16_t count) { return value < count; }) -
                            first) - 1;
  }
  int c = 255;
  while (c > -1 && model.At(c) > target) --c;
  return c;
}

}  // namespace

std::string DecodeSymbols(const MessageModel& model, std::span<const uint8_t> bytes, int count) {
  BitReader bits(bytes);
  uint16_t low = 0;
  uint16_t high = 0xFFFF;
  uint16_t code = 0;
  for (int i = 0; i < 16; ++i) code = static_cast<uint16_t>((code << 1) | bits.Next());

  // Signed 32-bit arithmetic: with a range of at most 65536 and 16-bit
  // counts every product and quotient fits, whatever the model holds. The
  // new bounds are kept to 16 bits, so their sums are taken modulo 2^32,
  // which a garbled model's negative counts cannot overflow.
  const int32_t scale = model.Scale();
  const bool rising = std::is_sorted(model.counts.begin(), model.counts.end());
  std::string symbols;
  symbols.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    const int32_t range = static_cast<int32_t>(high) - low + 1;
    if (scale < 1 || range < 1) break;  // only a garbled model gets here
    const int32_t offset = static_cast<uint16_t>(code - low);
    const int32_t target = ((offset + 1) * scale - 1) / range;
    const int c = SymbolAt(model, target, rising);
    const int32_t upper = range * model.At(c + 1) / scale;
    const int32_t lower = range * model.At(c) / scale;
    high = static_cast<uint16_t>(uint32_t{low} + static_cast<uint32_t>(upper) - 1u);
    low = static_cast<uint16_t>(uint32_t{low} + static_cast<uint32_t>(lower));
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

}  // namespace formats
