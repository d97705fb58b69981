// Reading a translator's source: what is kept, and what is refused with the
// line named.
#include "message_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_text.h"

namespace {

using msgc::ParseMessageSource;

TEST(MessageSource, KeepsTextsAsWrittenInCodePage437) {
  const msgc::ParsedSource parsed = ParseMessageSource(
      "# comment\n\n256\tOk\r\n275\tProgramma %02d\\n%s\\nopstarten?\n13\tFrançais ½ é\n"
      "30\t  leading and trailing blanks  \n31\t\n40\tno newline at the end");
  ASSERT_EQ(parsed.error, "");
  const std::vector<std::pair<int, std::string>> expected = {
      {256, "Ok"},
      {275, "Programma %02d\\n%s\\nopstarten?"},
      {13, "Fran\x87" "ais \xAB \x82"},
      {30, "  leading and trailing blanks  "},
      {31, ""},
      {40, "no newline at the end"},
  };
  ASSERT_EQ(parsed.messages.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parsed.messages[i].number, expected[i].first);
    EXPECT_EQ(parsed.messages[i].text, expected[i].second);
  }
  EXPECT_EQ(parsed.messages[0].line, 3);
  EXPECT_TRUE(parsed.warnings.empty());
}

TEST(MessageSource, DuplicateNumbersAreKeptInOrderAndWarned) {
  const msgc::ParsedSource parsed = ParseMessageSource("7\tfirst\n8\tother\n7\tsecond\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.messages.size(), 3u);
  EXPECT_EQ(parsed.messages[0].text, "first");
  EXPECT_EQ(parsed.messages[2].text, "second");
  ASSERT_EQ(parsed.warnings.size(), 1u);
  EXPECT_EQ(parsed.warnings[0], "line 3: message 7 again; the console takes the one of line 1");
}

TEST(MessageSource, RefusesWithTheLineNamed) {
  struct Case {
    std::string source;
    std::string error;
  };
  const std::string too_long = "5\t" + std::string(256, 'x') + "\n";
  const Case cases[] = {
      {"1\tOk\n2\tcheck \xE2\x9C\x93 mark\n", "line 2: character U+2713 has no code page 437 form"},
      {"# euro\n3\t5 \xE2\x82\xAC\n", "line 2: character U+20AC has no code page 437 form"},
      {"4\ttab\tinside\n", "line 1: character U+0009 has no code page 437 form"},
      {"4\tbroken \xC3\n", "line 1: bytes that are not UTF-8 at byte 8 of the text"},
      {"4\tover long \xC0\x80\n", "line 1: bytes that are not UTF-8 at byte 11 of the text"},
      {"\n\n" + too_long, "line 3: the text has more than 255 characters"},
      {"0\tzero\n", "line 1: expected a message number 1 to 65534, a tab and the text"},
      {"65535\ttoo high\n", "line 1: expected a message number 1 to 65534, a tab and the text"},
      {"12 space instead of a tab\n", "line 1: expected a message number 1 to 65534, a tab and the text"},
      {"-1\tminus\n", "line 1: expected a message number 1 to 65534, a tab and the text"},
      {"\t no number\n", "line 1: expected a message number 1 to 65534, a tab and the text"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMessageSource(c.source).error, c.error) << c.source;
  // 255 characters are allowed.
  EXPECT_EQ(ParseMessageSource("5\t" + std::string(255, 'x') + "\n").error, "");
}

TEST(MessageSource, MoreThan4095MessagesAreRefused) {
  std::string source;
  for (int i = 1; i <= 4096; ++i) source += std::to_string(i) + "\tx\n";
  EXPECT_EQ(ParseMessageSource(source).error, "line 4096: more than 4095 messages");
}

// Every byte but 0 has a character and comes back to the same byte.
TEST(CodePageText, EveryNonZeroByteRoundTrips) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  const msgc::CodePageResult back = msgc::Utf8ToCodePage437(msgc::CodePage437ToUtf8(bytes));
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back.bytes, bytes);
}

}  // namespace
