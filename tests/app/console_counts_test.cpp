/*
 * Checks that ShownNumber reads a count field's text, with leading blanks and '.' between digit
 * groups, as a number. It gives nothing for '#', blank, empty or badly dotted text.
 */
#include "app/console_counts.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ConsoleCounts, NumbersAsTheCountFieldsShowThem) {
  const std::pair<const char*, std::optional<long>> cases[] = {
      {"    0", 0},   {"   12", 12},  {"1.234.567", 1234567}, {"          0", 0}, {"  -42", -42},
      {"#####", {}}, {"     ", {}},  {"", {}},               {"1..2", {}},      {".12", {}},
      {"12.", {}},   {"1 2", {}},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(ShownNumber(text), number) << '"' << text << '"';
}

}  // namespace
}  // namespace app
