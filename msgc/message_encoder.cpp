#include "message_encoder.h"

#include <array>

namespace msgc {
namespace {

constexpr uint32_t kHalf = 0x8000;
constexpr uint32_t kQuarter = 0x4000;
constexpr uint32_t kThreeQuarters = 0xC000;

class BitWriter {
 public:
  void Put(int bit) {
    if (used_ == 0) bytes_.push_back(0);
    if (bit != 0) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> used_));
    used_ = (used_ + 1) % 8;
  }
  // A bit, then the bits held back while the range straddled the middle,
  // each the opposite of it.
  void PutWithPending(int bit, int& pending) {
    Put(bit);
    for (; pending > 0; --pending) Put(1 - bit);
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;  // bits used of the last byte
};

}  // namespace

formats::MessageModel BuildModel(const std::vector<std::string_view>& texts) {
  std::array<uint32_t, 256> counts{};
  for (std::string_view text : texts)
    for (const char c : text) ++counts[static_cast<uint8_t>(c)];
  for (uint32_t& count : counts) ++count;
  auto total = [&counts] {
    uint32_t sum = 0;
    for (uint32_t count : counts) sum += count;
    return sum;
  };
  while (total() > static_cast<uint32_t>(kMaxScale))
    for (uint32_t& count : counts) count = (count + 1) / 2;

  formats::MessageModel model;
  // t[-1] and t[0] are 0; t[c + 1] = t[c] + count of c.
  int32_t cumulative = 0;
  for (int c = 0; c < 256; ++c) {
    cumulative += static_cast<int32_t>(counts[static_cast<std::size_t>(c)]);
    model.counts[static_cast<std::size_t>(c + 2)] = static_cast<int16_t>(cumulative);
  }
  return model;
}

std::vector<uint8_t> EncodeSymbols(const formats::MessageModel& model, std::string_view symbols) {
  const uint32_t scale = static_cast<uint32_t>(model.Scale());
  uint32_t low = 0;
  uint32_t high = 0xFFFF;
  int pending = 0;
  BitWriter bits;
  for (const char symbol : symbols) {
    const int c = static_cast<uint8_t>(symbol);
    const uint32_t range = high - low + 1;
    high = low + (range * static_cast<uint32_t>(model.At(c + 1))) / scale - 1;
    low = low + (range * static_cast<uint32_t>(model.At(c))) / scale;
    for (;;) {
      if (high < kHalf) {
        bits.PutWithPending(0, pending);
      } else if (low >= kHalf) {
        bits.PutWithPending(1, pending);
        low -= kHalf;
        high -= kHalf;
      } else if (low >= kQuarter && high < kThreeQuarters) {
        ++pending;
        low -= kQuarter;
        high -= kQuarter;
      } else {
        break;
      }
      low = 2 * low;
      high = 2 * high + 1;
    }
  }
  // Two bits (and those held back) that put the code inside the last range
  // whatever bits follow them.
  ++pending;
  bits.PutWithPending(low < kQuarter ? 0 : 1, pending);
  return bits.Take();
}

}  // namespace msgc
