// The arithmetic decoder of the message files and the escapes of their texts.
#include "formats/message_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using formats::ApplyEscapes;
using formats::DecodeSymbols;
using formats::MessageModel;

formats::MessageModel ModelOf(const std::vector<std::pair<int, int>>& counts_not_one) {
  std::vector<int> counts(256, 1);
  for (const auto& [symbol, count] : counts_not_one) counts[static_cast<std::size_t>(symbol)] = count;
  formats::MessageModel model;
  int cumulative = 0;
  for (int c = 0; c < 256; ++c) {
    cumulative += counts[static_cast<std::size_t>(c)];
    model.counts[static_cast<std::size_t>(c + 2)] = static_cast<int16_t>(cumulative);
  }
  return model;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// With every symbol counted once, each symbol takes exactly its eight bits:
// the compressed bytes are the text itself, most significant bit first.
TEST(MessageDecoder, UniformModelGivesTheBytesBack) {
  const formats::MessageModel uniform = ModelOf({});
  const std::string text = "Fout\\nInvoer \xE1\x81 \x01\xFF";
  EXPECT_EQ(formats::DecodeSymbols(uniform, Bytes(text), static_cast<int>(text.size())), text);
  // Only as many symbols as asked for.
  EXPECT_EQ(formats::DecodeSymbols(uniform, Bytes(text), 4), "Fout");
}

// A text encoded by hand, outside this program, under a skewed model whose
// ranges often straddle the middle (the second-bit case of renormalising
// comes 25 times).
TEST(MessageDecoder, DecodesATextEncodedOutsideTheProgram) {
  const formats::MessageModel skewed = ModelOf({{' ', 3000}, {'Z', 2}, {'a', 800}, {'e', 5000}});
  ASSERT_EQ(skewed.Scale(), 9054);
  const std::vector<uint8_t> compressed = {0xd2, 0x28, 0xc4, 0x37, 0xe7, 0x2b, 0x00, 0x42, 0xf7, 0xfc, 0xe8};
  EXPECT_EQ(formats::DecodeSymbols(skewed, compressed, 27), "eee a eeZee eaae Zebra  eee");
}

// Bits past the bytes given read as zero.
TEST(MessageDecoder, BitsPastTheBytesReadAsZero) {
  const formats::MessageModel skewed = ModelOf({{' ', 3000}, {'a', 800}, {'e', 5000}});
  const std::vector<uint8_t> cut = {0xd2, 0x28, 0xc4};
  std::vector<uint8_t> padded = cut;
  padded.resize(40, 0);
  EXPECT_EQ(formats::DecodeSymbols(skewed, cut, 200), formats::DecodeSymbols(skewed, padded, 200));
  EXPECT_EQ(formats::DecodeSymbols(skewed, {}, 10).size(), 10u);
}

// A garbled model gives garbage, never a read outside the model or a
// division by zero; at most the number of symbols asked for.
TEST(MessageDecoder, GarbledModelsStayInsideTheirBounds) {
  struct Case {
    const char* name;
    formats::MessageModel model;
  };
  std::vector<Case> cases;
  formats::MessageModel zero_scale;
  cases.push_back({"all counts zero", zero_scale});
  formats::MessageModel falling = ModelOf({});
  for (std::size_t i = 0; i < falling.counts.size(); ++i) falling.counts[i] = static_cast<int16_t>(32767 - 100 * i);
  cases.push_back({"falling counts", falling});
  formats::MessageModel high_floor = ModelOf({});
  high_floor.counts[0] = 30000;
  high_floor.counts[1] = 20000;
  cases.push_back({"floor and first count above every target", high_floor});
  formats::MessageModel extremes = ModelOf({});
  for (std::size_t i = 0; i + 1 < extremes.counts.size(); ++i) extremes.counts[i] = i % 2 ? -32768 : 32767;
  extremes.counts.back() = 1;
  cases.push_back({"alternating extremes, scale 1", extremes});
  const std::vector<uint8_t> noise = {0xFF, 0x00, 0xA5, 0x5A, 0x7F, 0x80, 0x01, 0xFE};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string symbols = formats::DecodeSymbols(c.model, noise, 255);
    EXPECT_LE(symbols.size(), 255u);
    if (c.model.Scale() < 1) {
      EXPECT_TRUE(symbols.empty());
    }
  }
}

TEST(MessageDecoder, Escapes) {
  struct Case {
    std::string stored;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"Programma %02d\\n%s\\nopstarten?", "Programma %02d\n%s\nopstarten?"},
      {"a\\rb", "a\rb"},
      {"kept\\pcut off", "kept"},
      {"\\p", ""},
      {"one \\\\ backslash", "one \\ backslash"},
      {"\\\\n is no line break", "\\n is no line break"},
      {"\\\\\\n", "\\\n"},
      {"other \\t escapes stay", "other \\t escapes stay"},
      {"ends in \\", "ends in \\"},
      {std::string("NUL\0ends", 8), "NUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::ApplyEscapes(c.stored), c.text) << c.stored;
}

}  // namespace
