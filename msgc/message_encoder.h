// The encoding side of the message files' arithmetic code, the exact
// counterpart of the console's decoder (service/message_decoder.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/message_decoder.h"

namespace msgc {

// A model from how often each byte occurs in the texts: every symbol gets a
// count of at least 1, and the counts are halved until the scale is at most
// kMaxScale, so that every symbol keeps a range of its own in 16-bit
// registers (which always span more than a quarter of the code space).
constexpr int kMaxScale = 16383;
formats::MessageModel BuildModel(const std::vector<std::string_view>& texts);

// The compressed bytes of a text; the last byte is padded with zero bits.
// The decoder reads up to 16 bits past them and decodes correctly whatever
// those bits are.
std::vector<uint8_t> EncodeSymbols(const formats::MessageModel& model, std::string_view symbols);

}  // namespace msgc
