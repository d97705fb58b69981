// The static arithmetic code of the message files: one order-0 model of 256
// symbols shared by all texts of a file, 16-bit registers, the compressed
// bits taken most significant bit first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace formats {

// The cumulative counts t[-1], t[0], ..., t[256] of a file: symbol c covers
// t[c] up to t[c + 1]; t[256] is the scale; t[-1] is the floor that ends the
// symbol search.
struct MessageModel {
  static constexpr int kCounts = 258;
  std::array<int16_t, kCounts> counts{};

  int16_t At(int c) const { return counts[static_cast<std::size_t>(c + 1)]; }
  int16_t Scale() const { return At(256); }
};

// Decodes `count` symbols from the compressed bytes. Bits past the bytes
// given read as zero. A model whose scale is below 1 decodes nothing; a
// model whose counts do not rise decodes garbage, but never reads outside
// the model or the bytes.
std::string DecodeSymbols(const MessageModel& model, std::span<const uint8_t> bytes, int count);

// The text the symbols stand for: "\\" leaves one backslash, "\n" and "\r"
// become a line feed and a carriage return, "\p" ends the text.
std::string ApplyEscapes(std::string_view symbols);

}  // namespace formats
