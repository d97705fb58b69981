// Every way a weight is written, in one table: kilograms and pounds, grams
// and accumulation programs, the rounding to the scale interval, the
// decimals of a value, and what a value looks like while the unit is away.
// A change to any rule of rounding or truncation shows here.
#include "formats/weights.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace formats {
namespace {

// Styles that differ in kind, decimal separator or unit, so each row shows which of these a rule
// depends on.
const WeightStyle kGramsKg{WeightStyle::Kind::Grams, ',', "kg"};
const WeightStyle kGramsLb{WeightStyle::Kind::Grams, '.', "lb"};
const WeightStyle kTenthsKg{WeightStyle::Kind::Tenths, ',', "kg"};
// A default style: its weight comes out without the trailing space the set styles add ("1,250 kg"
// against "1,250 kg ").
const WeightStyle kInitial{};

// One row of the table: a label streamed on failure, a call with its own formatter and arguments,
// and the text it must give.
struct Case {
  const char* what;
  std::function<std::string()> text;
  const char* expected;
};

// Worked rows: 1000 g is 2.2046 lb, shown truncated as "2.204 lb ". Accumulations are kg x 32, so
// 3200 is 100 kg, or 220.46 lb rounded to 220, and 3216 is 100.5 kg. 1003 g goes to the 5 g
// interval as 1005. 10 g is 0.35 oz, shown as " 0.4". Over-weights run from -9999 to 30000;
// outside that they read "#####". A decimal that rounds to zero drops its minus sign. Not-live
// text turns digits into dashes and keeps separators and unit.
TEST(Weights, EveryRuleOfWritingAWeight) {
  const Case cases[] = {
      {"thousands", [] { return FormatThousands(1234567); }, "1.234.567"},
      {"thousands, few", [] { return FormatThousands(999); }, "999"},
      {"thousands, the most", [] { return FormatThousands(4294967295u); }, "4.294.967.295"},
      {"weight in grams", [] { return FormatWeight(1, 250, kGramsKg); }, "1,250 kg "},
      {"weight in tenths", [] { return FormatWeight(12, 5, kTenthsKg); }, "  12,5 kg "},
      {"weight before a style is set", [] { return FormatWeight(1, 250, kInitial); }, "1,250 kg"},
      {"set weight, grams", [] { return FormatSetWeight(1250, false, true, kGramsKg); }, "1,250 kg "},
      {"set weight, grams in pounds, truncated", [] { return FormatSetWeight(1000, true, true, kGramsLb); },
       "2.204 lb "},
      {"set weight, accumulation", [] { return FormatSetWeight(3200, false, false, kGramsKg); }, "   100 kg "},
      {"set weight, accumulation in pounds, rounded", [] { return FormatSetWeight(3200, true, false, kGramsKg); },
       "   220 lb "},
      {"pack weight, grams", [] { return FormatDeliveredWeight(1003, false, true, false, 5, kGramsKg); },
       "1,003 kg "},
      {"pack weight, to the scale interval of 5 g",
       [] { return FormatDeliveredWeight(1003, false, true, true, 5, kGramsKg); }, "1,005 kg "},
      {"pack weight, an interval of 0 leaves it",
       [] { return FormatDeliveredWeight(1003, false, true, true, 0, kGramsKg); }, "1,003 kg "},
      {"pack weight, accumulation in tenths",
       [] { return FormatDeliveredWeight(3216, false, false, false, 0, kTenthsKg); }, " 100,5 kg "},
      {"over-weight in grams", [] { return FormatOverweight(12, false); }, "   12"},
      {"over-weight at its lowest", [] { return FormatOverweight(-9999, false); }, "-9999"},
      {"over-weight out of range", [] { return FormatOverweight(-10000, false); }, "#####"},
      {"over-weight above 30 kg", [] { return FormatOverweight(30001, false); }, "#####"},
      {"over-weight in ounces", [] { return FormatOverweight(10, true); }, " 0.4"},
      {"decimal, three places, rounded", [] { return FormatDecimal(1.2345f, 3, ','); }, "1,235"},
      {"decimal, two places", [] { return FormatDecimal(0.294f, 2, ','); }, "0,29"},
      {"decimal, one place", [] { return FormatDecimal(2.26f, 1, '.'); }, "2.3"},
      {"decimal between -1 and 0 keeps its sign", [] { return FormatDecimal(-0.05f, 3, ','); }, "-0,050"},
      {"decimal that shows as zero has none", [] { return FormatDecimal(-0.0001f, 3, ','); }, "0,000"},
      {"not live, a total", [] { return NotLiveText("1.234.567"); }, "-.---.---"},
      {"not live, a weight", [] { return NotLiveText("1,250 kg"); }, "-,--- kg"},
      {"not live, out of range", [] { return NotLiveText("#####"); }, "-----"},
  };
  // Calls each row's formatter; on failure the label names which rule changed.
  for (const Case& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}

// Every conversion between the unit's grams and the display unit, both
// ways: what a form loads and what it stores of a typed value.
TEST(Weights, EveryConversionBetweenGramsAndTheDisplayUnit) {
  // The same table form for conversions, whose results are whole numbers rather than text.
  struct Conversion {
    const char* what;
    std::function<long()> value;
    long expected;
  };
  // Worked rows: 5000 g is 11.0231 lb, giving 11023, and 32767 g is 72238.86, giving 72238, so
  // pounds are truncated. 11023 thousandths back to grams is 4999.9, rounded to 5000. Typed 5.5 lb
  // is 2494.76 g, rounded to 2495. A typed 2 lb accumulation is 0.907 kg, rounded to 1. A typed
  // 3.5 oz is 99.2 g, giving 99.
  const Conversion cases[] = {
      {"5000 g in thousandths of a pound", [] { return PoundThousandths(5000); }, 11023},
      {"the most a 16-bit bucket holds", [] { return PoundThousandths(32767); }, 72238},
      {"kg shown as they are", [] { return DisplayThousandths(2675, false); }, 2675},
      {"an accumulation's kg x 32", [] { return DisplayThousandths(50 << 5, true) >> 5; }, 110},
      {"100 g in tenths of an ounce", [] { return OunceTenths(100); }, 35},
      {"11,023 lb back in grams, rounded", [] { return RoundedFromPounds(11023); }, 5000},
      {"typed 2,675 kg", [] { return TypedTargetGrams(2.675f, false); }, 2675},
      {"typed 5,500 lb", [] { return TypedTargetGrams(5.5f, true); }, 2495},
      {"typed 132,300 lb", [] { return TypedTargetGrams(132.3f, true); }, 60010},
      {"typed 2 lb accumulation", [] { return TypedAccumulationKilograms(2.0f, true); }, 1},
      {"typed 33 kg accumulation", [] { return TypedAccumulationKilograms(33.0f, false); }, 33},
      {"typed 3,5 oz tolerance", [] { return TypedOunceGrams(3.5f); }, 99},
      {"typed 11,4 lb largest bucket weight", [] { return TypedMaxBucketGrams(11.4f, true); }, 5193},
      {"typed 5,2 kg largest bucket weight", [] { return TypedMaxBucketGrams(5.2f, false); }, 5200},
  };
  for (const Conversion& c : cases) EXPECT_EQ(c.value(), c.expected) << c.what;
  // The fractional display values: 1250 g is exactly 1.25 kg, and the pound and ounce factors are
  // checked to 12 and 9 decimals.
  EXPECT_DOUBLE_EQ(DisplayUnits(1250, false), 1.25);
  EXPECT_NEAR(DisplayUnits(1000, true), 2.20462234, 1e-12);
  EXPECT_NEAR(OuncesOf(100), 3.527395744, 1e-9);
}

}  // namespace
}  // namespace formats
