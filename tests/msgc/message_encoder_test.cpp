// The compiler's model and encoder against the console's decoder.
#include "message_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/message_decoder.h"

namespace {

using msgc::BuildModel;
using msgc::EncodeSymbols;

// Every symbol keeps a count of at least 1 and the scale stays within what
// 16-bit registers resolve, however the texts are spread.
TEST(MessageModel, EveryCountAtLeastOneAndScaleWithin16Bits) {
  const std::string long_run(255, 'e');
  struct Case {
    const char* name;
    std::vector<std::string_view> texts;
  };
  std::vector<std::string_view> many(4095, long_run);
  const Case cases[] = {
      {"no texts", {}},
      {"one text", {"Fout"}},
      {"4095 texts of one letter", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const formats::MessageModel model = BuildModel(c.texts);
    EXPECT_EQ(model.At(-1), 0);
    EXPECT_EQ(model.At(0), 0);
    for (int symbol = 0; symbol < 256; ++symbol) EXPECT_GE(model.At(symbol + 1) - model.At(symbol), 1) << symbol;
    EXPECT_LE(model.Scale(), msgc::kMaxScale);
  }
  // Frequent symbols get the larger ranges.
  const formats::MessageModel model = BuildModel({"eeeeeeeex"});
  EXPECT_GT(model.At('e' + 1) - model.At('e'), model.At('x' + 1) - model.At('x'));
}

// Random texts under models from skewed, flat and extreme spreads decode
// back exactly, whatever bytes follow the compressed ones.
TEST(MessageEncoder, RandomTextsDecodeBackWhateverFollows) {
  std::mt19937 random(3);
  const std::string alphabets[] = {"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeaZ", "abcdefghijklmnopqrstuvwxyz %\\n", std::string(1, 'q')};
  for (const std::string& alphabet : alphabets) {
    std::vector<std::string> texts(300);
    for (std::string& text : texts) {
      const int length = static_cast<int>(random() % 256);
      for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    }
    // Bytes the alphabet never uses, so their symbols keep the smallest range.
    texts.push_back("\x01\xFF\x80");
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const formats::MessageModel model = BuildModel(views);
    for (const std::string& text : texts) {
      std::vector<uint8_t> compressed = EncodeSymbols(model, text);
      for (int i = 0; i < 2; ++i) compressed.push_back(static_cast<uint8_t>(random()));
      ASSERT_EQ(formats::DecodeSymbols(model, compressed, static_cast<int>(text.size())), text);
    }
  }
}

}  // namespace
