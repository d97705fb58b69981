/*
 * Covers the table helpers around ScreenObject: moving focus between objects of a kind, finding
 * objects by id, setting and reading texts and numbers, range checks and their refusal text, masks
 * and flags. Each test builds its own ScreenTable; the validators read the global current table
 * and the decimal separator, so those are set before use. An unknown id is answered by a shared
 * spare object, except in GetObjectFlag, which ends the process.
 */
#include "ui/screen_object.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/render.h"

namespace ui {
namespace {

// Indices: 0 panel, 1 edit, 2 button, 3 check, 4 label, 5 sign, 6 button; the fields for OBJ_EDIT
// are 1, 3 and 5, the buttons 2 and 6.
ScreenTable FocusTable() {
  return ScreenTable{
      ScreenObject(1, OBJ_PANEL, 0, 0, 100, 100),
      ScreenObject(2, OBJ_EDIT, 0, 0, 10, 10),
      ScreenObject(3, OBJ_BUTTON, 0, 0, 10, 10),
      ScreenObject(4, OBJ_CHECK, 0, 0, 10, 10),
      ScreenObject(5, OBJ_LABEL, 0, 0),
      ScreenObject(6, OBJ_SIGN, 0, 0, 10, 10),
      ScreenObject(7, OBJ_BUTTON, 0, 0, 10, 10),
  };
}

TEST(FocusMovement, NextAndPrevWrapAndTreatTogglesAsFields) {
  ScreenTable table = FocusTable();
  struct Case {
    int16_t from;
    int16_t type;
    int16_t next;
    int16_t prev;
  };
  // Moving with OBJ_EDIT stops on edits, check boxes and sign toggles alike; from index 4, a
  // label, it goes to the nearest field after and before it.
  const Case cases[] = {
      {-1, OBJ_EDIT, 1, 1},   // from nothing: the first field
      {1, OBJ_EDIT, 3, 5},    // the check box counts as a field; prev wraps to the sign toggle
      {3, OBJ_EDIT, 5, 1},
      {5, OBJ_EDIT, 1, 3},    // from the last field back to the first
      {2, OBJ_BUTTON, 6, 6},  // buttons: from the first, both ways reach the other
      {6, OBJ_BUTTON, 2, 2},
      {4, OBJ_EDIT, 5, 3},    // from a non-matching object
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextObject(table, c.from, c.type), c.next) << "from " << c.from << " type " << c.type;
    EXPECT_EQ(PrevObject(table, c.from, c.type), c.prev) << "from " << c.from << " type " << c.type;
  }
}

TEST(FocusMovement, OneMatchStaysAndEmptyTableHasNone) {
  ScreenTable single{ScreenObject(1, OBJ_LABEL, 0, 0), ScreenObject(2, OBJ_EDIT, 0, 0, 9, 9)};
  EXPECT_EQ(NextObject(single, 1, OBJ_EDIT), 1);
  EXPECT_EQ(PrevObject(single, 1, OBJ_EDIT), 1);
  // With no match the start index comes back unchanged, 0 here and -1 for the empty table below.
  EXPECT_EQ(NextObject(single, 0, OBJ_BUTTON), 0);  // nothing matches: stays where it was

  ScreenTable empty{};
  EXPECT_EQ(empty.size(), 0);
  EXPECT_EQ(NextObject(empty, -1, OBJ_EDIT), -1);
  EXPECT_EQ(PrevObject(empty, -1, OBJ_EDIT), -1);
}

TEST(ObjectLookup, UnknownIdsTouchOnlyTheSpareObject) {
  ScreenTable table{ScreenObject(10, OBJ_LABEL, 0, 0, 0, 0, 0, "ten"),
                    ScreenObject(10, OBJ_LABEL, 0, 0, 0, 0, 0, "second ten")};
  EXPECT_EQ(TextOf(FindObject(table, 10)), "ten");  // first match wins
  // Every unknown id gives the same SpareObject, so writes through it reach no real entry.
  EXPECT_EQ(&FindObject(table, 99), &SpareObject());
  std::string out = "untouched";
  // An unknown id returns 0 and leaves the output string as it was.
  EXPECT_EQ(GetObjectText(table, 99, out), 0);
  EXPECT_EQ(out, "untouched");
  SetObjectText(table, 99, "x");  // does nothing, does not crash
  int16_t value = 5;
  // GetObjectInt reports -1, as it does for an empty text.
  EXPECT_EQ(GetObjectInt(table, 99, value), -1);
  float number = 3.0f;
  GetObjectFloat(table, 99, number);
  // GetObjectFloat sets the output to 0 instead of leaving it.
  EXPECT_EQ(number, 0.0f);
}

TEST(ObjectText, ShorterTextsKeepTheOldOnScreenLength) {
  struct Case {
    int16_t type;
    const char* old_text;
    const char* new_text;
    std::string expected;
  };
  // A label keeps the on-screen length of its old text, padded with blanks and at most 20, so a
  // shorter new text erases the rest when drawn; edits and boxes take the new text as is.
  const Case cases[] = {
      {OBJ_LABEL, "12345", "7", "7    "},
      {OBJ_LABEL, "12345", "", "     "},
      {OBJ_LABEL, "123  ", "7", "7  "},  // trailing blanks of the old text do not count
      {OBJ_LABEL, "123456789012345678901234567890", "", std::string(20, ' ')},
      {OBJ_EDIT, "12345", "7", "7"},
      {OBJ_BOX, "ab", "abcd", "abcd"},
  };
  for (const Case& c : cases) {
    ScreenTable table{ScreenObject(1, c.type, 0, 0, 0, 0, 0, c.old_text)};
    SetObjectText(table, 1, c.new_text);
    EXPECT_EQ(TextOf(table[0]), c.expected) << c.old_text << " -> " << c.new_text;
  }
}

TEST(ObjectText, RedrawOnlyOnChangeAndLongTextsCut) {
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0, 0, 0, 0, "a")};
  table[0].redraw = 0;
  // The same text leaves redraw at 0; only a changed text sets it to 1.
  SetObjectText(table, 1, "a");
  EXPECT_EQ(table[0].redraw, 0);
  SetObjectText(table, 1, "b");
  EXPECT_EQ(table[0].redraw, 1);
  table[0].redraw = 0;
  SetObjectText(table, 1, "b");
  EXPECT_EQ(table[0].redraw, 0);

  SetObjectText(table, 1, std::string(100, 'x'));
  // A text longer than 80 characters is cut to 80.
  EXPECT_EQ(TextOf(table[0]), std::string(80, 'x'));
}

TEST(ObjectNumbers, SetObjectFloatRoundsAsTheConsoleDoes) {
  struct Case {
    float value;
    int16_t decimals;
    const char* expected;
  };
  // Values use ',' and round to the nearest: 0.996 becomes 1,00 and 0.994 0,99; 0 decimals still
  // give one, "7,0", and a result that rounds to zero carries no minus sign.
  const Case cases[] = {
      {12.345f, 2, "12,35"}, {5.0f, 3, "5,000"},  {-1.26f, 1, "-1,3"}, {-0.5f, 1, "-0,5"},
      {0.996f, 2, "1,00"},   {0.994f, 2, "0,99"}, {7.0f, 0, "7,0"},    {5.0f, 1, "5,0"},
      {0.0f, 3, "0,000"},    {-0.0001f, 3, "0,000"}, {11.023f, 3, "11,023"},
  };
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0)};
  for (const Case& c : cases) {
    SetObjectFloat(table, 1, c.value, c.decimals);
    EXPECT_EQ(TextOf(table[0]), c.expected) << c.value << " with " << c.decimals;
  }
}

TEST(ObjectNumbers, ParsingGettersFollowScanf) {
  struct Case {
    const char* text;
    int16_t status;
    int16_t value;
  };
  // Status -1 when the text holds only blanks, 0 when no number starts it, 1 otherwise with
  // trailing letters ignored; 70000 does not fit int16 and wraps to 70000 - 65536 = 4464.
  const Case cases[] = {
      {"", -1, 0}, {"   ", -1, 0}, {"abc", 0, 0}, {" 42x", 1, 42}, {"-17", 1, -17}, {"70000", 1, 4464},
  };
  for (const Case& c : cases) {
    ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0, 0, 0, 0, c.text)};
    int16_t value = 0;
    EXPECT_EQ(GetObjectInt(table, 1, value), c.status) << c.text;
    if (c.status == 1) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0, 0, 0, 0, "70000")};
  int32_t long_value = 0;
  EXPECT_EQ(GetObjectLong(table, 1, long_value), 1);
  // The 32-bit getter holds the same text whole.
  EXPECT_EQ(long_value, 70000);
}

TEST(ObjectNumbers, GetObjectFloatUsesTheDecimalSeparator) {
  // Both ',' and '.' are read as the decimal point; an empty or unreadable text gives 0.
  const std::pair<const char*, float> cases[] = {{"12,5", 12.5f}, {"12.5", 12.5f}, {"", 0.0f}, {"x", 0.0f}};
  for (const auto& [text, expected] : cases) {
    ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0, 0, 0, 0, text)};
    float value = -1.0f;
    GetObjectFloat(table, 1, value);
    EXPECT_FLOAT_EQ(value, expected) << text;
  }
}

TEST(Validators, LimitsOfIntegerFieldsAreTruncated) {
  // The integer check truncates its limits, 1.9 to 1, so "1" passes and "11", above 10, fails.
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0, 0, 0, 0, "1").Check(ValidateIntRange, 1.9f, 10.0f),
                    ScreenObject(2, OBJ_EDIT, 0, 0, 0, 0, 0, "11").Check(ValidateIntRange, 1.9f, 10.0f),
                    ScreenObject(3, OBJ_EDIT, 0, 0, 0, 0, 0, "2,5").Check(ValidateFloatRange, 0.1f, 2.5f),
                    ScreenObject(4, OBJ_EDIT, 0, 0, 0, 0, 0, "2,6").Check(ValidateFloatRange, 0.1f, 2.5f)};
  // Validators take an index and read the current table, so it is set first.
  SetCurrentTable(&table);
  EXPECT_EQ(ValidateIntRange(0), 1);
  EXPECT_EQ(ValidateIntRange(1), 0);
  EXPECT_EQ(ValidateFloatRange(2), 1);
  EXPECT_EQ(ValidateFloatRange(3), 0);
  // ValidateObject runs the field's own check, here ValidateIntRange on index 0.
  EXPECT_EQ(ValidateObject(table, 0), 1);
}

// The range under "Invoer niet geldig" is what the check takes, written as
// the field writes numbers: the integer check's limits cut to whole numbers,
// the decimal check's limits in the mask's places (the lowest rounded up, the
// highest down, a float's error aside) with the language's separator.
TEST(Validators, ARefusalNamesTheRangeAsTheFieldWritesNumbers) {
  struct Case {
    Validator check;
    const char* mask;
    float low;
    float high;
    char separator;
    const char* expected;
  };
  // "##,#" has one place: 0.95 rounds up to 1,0 and 9.96 down to 9,9; with "##", 0.1 becomes 1 and
  // 9.9 becomes 9. Without a check only the first line is shown.
  const Case cases[] = {
      {ValidateIntRange, "###", 0.0f, 500.0f, ',', "Invoer niet geldig\nToegestaan: 0 .. 500"},
      {ValidateIntRange, "#,###", 0.1f, 5.0f, ',', "Invoer niet geldig\nToegestaan: 0 .. 5"},
      {ValidateFloatRange, "#,###", 0.1f, 5.0f, ',', "Invoer niet geldig\nToegestaan: 0,100 .. 5,000"},
      {ValidateFloatRange, "###.###", 0.1f, 132.277f, '.', "Invoer niet geldig\nToegestaan: 0.100 .. 132.277"},
      {ValidateFloatRange, "#,##", 0.0f, 2.0f, ',', "Invoer niet geldig\nToegestaan: 0,00 .. 2,00"},
      {ValidateFloatRange, "##,#", 0.95f, 9.96f, ',', "Invoer niet geldig\nToegestaan: 1,0 .. 9,9"},
      {ValidateFloatRange, "##", 0.1f, 9.9f, ',', "Invoer niet geldig\nToegestaan: 1 .. 9"},
      {nullptr, "##", 0.0f, 9.0f, ',', "Invoer niet geldig"},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.separator);
    const ScreenObject field = ScreenObject(1, OBJ_EDIT, 0, 0).Format(c.mask).Check(c.check, c.low, c.high);
    EXPECT_EQ(RefusedInputText(field), c.expected) << c.mask << " " << c.low << " " << c.high;
  }
  // Back to the separator the other tests assume.
  SetDecimalSeparator(',');
}

TEST(ObjectFormat, AMaskLongerThanTheFieldIsRefused) {
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 0, 0).Format("##")};
  // A 39-character mask is accepted; the last argument becomes max, as checked below.
  SetObjectFormat(table, 1, std::string(39, '#'), 0, 9);
  EXPECT_EQ(std::string(table[0].format), std::string(39, '#'));
  // A 40-character mask is refused and the old mask stays, yet max still becomes 5.
  SetObjectFormat(table, 1, std::string(40, '#'), 1, 5);
  EXPECT_EQ(std::string(table[0].format), std::string(39, '#'));
  EXPECT_EQ(table[0].max, 5.0f);
}

TEST(ObjectFlagDeathTest, UnknownIdEndsTheConsole) {
  ScreenTable table{ScreenObject(1, OBJ_CHECK, 0, 0)};
  // A known check box reads its flag, 0 here.
  EXPECT_EQ(GetObjectFlag(table, 1), 0);
  // An unknown id makes GetObjectFlag end the process with exit code 1, unlike the other getters.
  EXPECT_EXIT(GetObjectFlag(table, 2), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace ui
