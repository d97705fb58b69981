/*
 * Checks that texts from a language are used as printf formats only when their conversions suit
 * the given arguments, and that anything else falls back to a built-in text. SafeFormat takes a
 * format, a list of values and a fallback; the message table and the page label format keep their
 * built-in or previous text when a new one does not fit. Tests that set texts set the defaults
 * again at their end, because these tables are shared.
 */
#include "ui/safe_format.h"

#include <gtest/gtest.h>

#include "ui/message_texts.h"
#include "ui/page_label.h"

namespace ui {
namespace {

TEST(SafeFormat, LanguageTextsFillOnlyConversionsThatFitTheirArguments) {
  const std::string fallback = "Programma %02d\n%s\nopstarten?";
  struct Case {
    const char* format;
    const char* expected;
  };
  // A refused format is replaced whole by the fallback, which is formatted with the same
  // arguments.
  const Case cases[] = {
      {"Programma %02d\n%s\nopstarten?", "Programma 05\nKaas\nopstarten?"},
      {"Start program %d (%s)? 100%%", "Start program 5 (Kaas)? 100%"},
      {"Programm %-4ld: %.2s", "Programm 5   : Ka"},
      {"%s %d", "Programma 05\nKaas\nopstarten?"},       // texts and numbers swapped
      {"%d %s %s", "Programma 05\nKaas\nopstarten?"},    // more conversions than arguments
      {"%n%d", "Programma 05\nKaas\nopstarten?"},        // writing conversions never run
      {"%999999d", "Programma 05\nKaas\nopstarten?"},    // absurd widths
      {"%*d", "Programma 05\nKaas\nopstarten?"},
      {"%d", "5"},                                       // fewer conversions are fine
  };
  // The arguments are a long 5 and the string "Kaas"; each conversion must take its argument's
  // kind, in order, with flags, a width and a precision allowed, and %% gives one '%'.
  for (const Case& c : cases)
    EXPECT_EQ(SafeFormat(c.format, {5L, std::string("Kaas")}, fallback), c.expected) << c.format;
}

TEST(SafeFormat, MessagesFallBackToTheirBuiltInText) {
  // "%s%s%s%s" asks for four texts while the message gets a number and a text, so the built-in
  // text is used.
  SetMessageText(MSG_START_PROGRAM, "%s%s%s%s");
  EXPECT_EQ(FormatMessage(MSG_START_PROGRAM, {5L, std::string("Kaas")}), "Programma 05\nKaas\nopstarten?");
  // Rebuilds the message table after the text was changed.
  PrepareMessageTable();
}

TEST(PageLabel, AFormatWithoutExactlyOneNumberIsRefused) {
  EXPECT_FALSE(SetPageLabelFormat("Page %s of 9"));
  EXPECT_FALSE(SetPageLabelFormat("Page %d of %d"));
  // Both refused formats left the built-in one in place.
  EXPECT_EQ(FormatPageLabel(3), "Pagina 3 van 9");
  EXPECT_TRUE(SetPageLabelFormat("Seite %d von 9 (100%%)"));
  EXPECT_EQ(FormatPageLabel(3), "Seite 3 von 9 (100%)");
  EXPECT_EQ(ScanPageLabel("Seite 7 von 9 (100%)"), 7);
  // Scanning follows the current format, so a label in the old format reads as 0.
  EXPECT_EQ(ScanPageLabel("Pagina 7 van 9"), 0);
  // Sets the format back to the one shown before.
  EXPECT_TRUE(SetPageLabelFormat("Pagina %d van 9"));
}

}  // namespace
}  // namespace ui
