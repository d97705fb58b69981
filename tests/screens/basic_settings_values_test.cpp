// The basic settings between the unit's words and the fields of the "Basis"
// tab: what a field shows for a word, and what a field's value sends back.
#include "screens/basic_settings_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace screens {
namespace {

TEST(BasicSettingsValues, WordsShowAsTheFieldsShowThem) {
  struct Case {
    SettingKind kind;
    uint16_t word;
    bool pounds;
    char separator;
    const char* shown;
  };
  const Case cases[] = {
      // Seconds with two decimals; the third decimal is dropped, not rounded.
      {SettingKind::Time, 1250, false, ',', "1,25"},
      {SettingKind::Time, 1259, false, ',', "1,25"},
      {SettingKind::Time, 5, false, ',', "0,00"},
      {SettingKind::Time, 10000, false, '.', "10.00"},
      {SettingKind::Time, 1500, true, ',', "1,50"},  // times do not follow the weight unit
      {SettingKind::Weight, 100, false, ',', "100"},
      // Ounces with one decimal and a point, whatever the separator.
      {SettingKind::Weight, 100, true, ',', "3.5"},
      {SettingKind::Weight, 567, true, ',', "20.0"},
      {SettingKind::Weight, 2000, true, ',', "70.5"},
      {SettingKind::Count, 20, true, ',', "20"},
      {SettingKind::Count, 65535, false, ',', "65535"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownSetting(c.kind, c.word, c.pounds, c.separator), c.shown) << c.word << (c.pounds ? " lb" : " kg");
  }
}

TEST(BasicSettingsValues, FieldValuesBecomeWholeUnitsTruncated) {
  struct Case {
    float value;
    uint16_t milliseconds;
  };
  // Seconds x 1000 in the field's own precision: 0,29 s is 290 ms.
  for (const Case& c : {Case{1.25f, 1250}, Case{0.29f, 290}, Case{2.0f, 2000}, Case{0.0f, 0}, Case{9.99f, 9990},
                        Case{99.99f, 65535}, Case{-1.0f, 0}}) {
    EXPECT_EQ(MillisecondsFromSeconds(c.value), c.milliseconds) << c.value;
  }
  struct OunceCase {
    float ounces;
    uint16_t grams;
  };
  // Ounces x 28.349526749, rounded to whole grams.
  for (const OunceCase& c : {OunceCase{20.0f, 567}, OunceCase{3.5f, 99}, OunceCase{0.0f, 0}, OunceCase{70.0f, 1984},
                             OunceCase{0.1f, 3}, OunceCase{9999.9f, 65535}}) {
    EXPECT_EQ(GramsFromOunces(c.ounces), c.grams) << c.ounces;
  }
}

}  // namespace
}  // namespace screens
