// Texts between the console's code page and the UTF-8 of files, reports and
// the network: every byte comes back, and nothing that is no UTF-8 or a
// control character reaches output that cannot take it.
#include "platform/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(OutsideText, EveryCodePageByteGoesToUtf8AndBack) {
  std::string all;
  for (int code = 1; code <= 0xFF; ++code) all.push_back(static_cast<char>(code));
  const std::string utf8 = Utf8FromCodePage437(all + " ");
  EXPECT_EQ(ValidUtf8(utf8), utf8);
  EXPECT_EQ(CodePage437FromUtf8(utf8), all + " ");  // blanks kept
  EXPECT_EQ(OutsideText(all + "  "), Utf8FromCodePage437(all));
  // "Kaas \x89" (e with diaeresis in code page 437)
  EXPECT_EQ(Utf8FromCodePage437("Kaas \x89"), "Kaas \xC3\xAB");
  EXPECT_EQ(Utf8FromCodePage437(std::string("ab\0cd", 5)), "ab");
}

TEST(OutsideText, BytesThatAreNoUtf8AreReplacedAndControlsShown) {
  const struct {
    const char* what;
    std::string in;
    std::string valid;    // ValidUtf8
    std::string visible;  // VisibleControls
    std::string screen;   // CodePage437FromUtf8
  } kCases[] = {
      {"plain", "Rijst 500", "Rijst 500", "Rijst 500", "Rijst 500"},
      {"a raw code page byte", "Kaas \x89", "Kaas \xEF\xBF\xBD", "Kaas \xEF\xBF\xBD", "Kaas ?"},
      {"a cut sequence", "ab\xC3", "ab\xEF\xBF\xBD", "ab\xEF\xBF\xBD", "ab?"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", "??"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "???"},
      {"an escape sequence", "=1+2\x1B[31mRED", "=1+2\x1B[31mRED", "=1+2\\x1B[31mRED", "=1+2?[31mRED"},
      {"CR, DEL and a C1 control", "a\rb\x7F\xC2\x9B", "a\rb\x7F\xC2\x9B", "a\\x0Db\\x7F\\x9B", "a?b??"},
      {"a character the code page lacks", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5", "? 5"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.what;
    EXPECT_EQ(VisibleControls(c.in), c.visible) << c.what;
    EXPECT_EQ(CodePage437FromUtf8(c.in), c.screen) << c.what;
  }
}

}  // namespace
}  // namespace platform
