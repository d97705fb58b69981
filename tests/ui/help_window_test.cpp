// How the help window breaks a message into its lines.
#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

// Each case shows a limit of 70 characters a line: text splits at each "\n" first, then at the
// last blank that keeps a line within 70, and a word longer than 70 is cut at 70, so 75 'z' give
// 70 plus "zzzzz".
TEST(WrapHelpText, BreaksAtLineBreaksThenBetweenWordsAndCutsAWordTooLong) {
  const std::string seventy(70, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // "aa " plus 66 'b' is 69 characters, so " cc" would pass 70; the double blank before "cc" is
  // dropped at the break.
  const Case cases[] = {
      {"F2 Ok: opslaan", {"F2 Ok: opslaan"}},
      {"", {""}},
      {"een\ntwee", {"een", "twee"}},
      {seventy, {seventy}},
      {seventy + " y", {seventy, "y"}},
      {"aa " + std::string(68, 'b') + " cc", {"aa", std::string(68, 'b'), "cc"}},
      {"aa " + std::string(66, 'b') + "  cc dd", {"aa " + std::string(66, 'b'), "cc dd"}},
      {std::string(75, 'z'), {std::string(70, 'z'), "zzzzz"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapHelpText(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace ui
