// What a configuration load sets on the program edit screen.
#include <cmath>
#include <cstdio>

#include "screens/program_edit_screen.h"
#include "screens/program_form.h"
#include "formats/machine_config.h"
#include "formats/weights.h"

namespace screens {

using namespace ui;

namespace {


void Hide(ScreenTable& form, int16_t id) { FindObject(form, id).type = OBJ_HIDDEN; }

// Middle discharge and discharge belts are options of the machine; their
// rows are hidden without them, and the belt row closes the gap.
void ApplyOptionRows(ScreenTable& form) {
  // Rows are only hidden by type. Their y positions stay readable, so the belt rows below can
  // still borrow the middle-discharge rows' places.
  const auto& config = formats::machine_config;
  if (config.BiMidAf == 0) {
    Hide(form, 464);
    Hide(form, 465);
  }
  if (config.FAfvoer == 0) {
    Hide(form, 489);
    Hide(form, 490);
    Hide(form, 491);
  } else if (config.BiMidAf == 0) {
    // The belt's label and unit label (489, 491) take the middle-discharge label's line, and its
    // field (490) takes the check box's line.
    FindObject(form, 489).y = FindObject(form, 464).y;
    FindObject(form, 491).y = FindObject(form, 464).y;
    FindObject(form, 490).y = FindObject(form, 465).y;
  }
}

// Sets the mask and limits, then the validator. The unit switch moves a field between integer and
// float checking, so both must change together.
void SetField(ScreenTable& form, int16_t id, Validator check, const char* mask, float low, float high) {
  SetObjectFormat(form, id, mask, low, high);
  FindObject(form, id).validator = check;
}

// The times in seconds: masks with the language's separator, the limits of
// the table.
void ApplySecondsMasks(ScreenTable& form) {
  const char s = DecimalSeparator();
  char mask[16];
  std::snprintf(mask, sizeof mask, "#%c##", s);
  SetObjectFormat(form, kFieldBucketDischarge, mask, 0, 2);
  std::snprintf(mask, sizeof mask, "##%c##", s);
  SetObjectFormat(form, kFieldVibratorRunOn, mask, 0, 10);
  SetObjectFormat(form, kFieldBufferDischarge, mask, 0, 10);
}

void ApplyUnits(ScreenTable& form) {
  const char s = DecimalSeparator();
  const long max_rb = formats::machine_config.MaxRB;
  char text[64];
  char mask[16];
  ApplySecondsMasks(form);
  // Gram machines take this branch and return. Everything after it is the pound and ounce layout.
  if (formats::machine_config.Lbs == 0) {
    SetObjectText(form, 447, "g <0-50>");
    SetField(form, kFieldSpeedTolerance, ValidateIntRange, "##", 0, 50);
    SetObjectText(form, 448, "g <1-250>");
    SetField(form, kFieldLimitTolerance, ValidateIntRange, "###", 1, 250);
    // The range runs from a fifth of MaxRB to MaxRB, in kg with one decimal, truncated. For MaxRB
    // 2500 it reads "kg <0,5-2,5>".
    std::snprintf(text, sizeof text, "kg <%ld%c%ld-%ld%c%ld>", (max_rb / 5) / 1000, s, ((max_rb / 5) / 100) % 10,
                  max_rb / 1000, s, (max_rb / 100) % 10);
    SetObjectText(form, 307, text);
    std::snprintf(mask, sizeof mask, "#%c#", s);
    // The lower limit, 2500/5000 − 0.05 = 0.45, sits half a tenth below the shown bound, so typing
    // 0,5 passes.
    SetField(form, kFieldMaxBucketWeight, ValidateFloatRange, mask, static_cast<float>(max_rb / 5000.0 - 0.05),
             static_cast<float>(max_rb / 1000.0));
    return;
  }
  std::snprintf(text, sizeof text, "oz <0%c0-2%c0>", s, s);
  SetObjectText(form, 447, text);
  std::snprintf(mask, sizeof mask, "#%c#", s);
  SetField(form, kFieldSpeedTolerance, ValidateFloatRange, mask, 0, 2);
  std::snprintf(text, sizeof text, "oz <0%c1-9%c9>", s, s);
  SetObjectText(form, 448, text);
  SetField(form, kFieldLimitTolerance, ValidateFloatRange, mask, 0.1f, 9.9f);
  // The maximum in tenths of a pound.
  const long x = (formats::PoundThousandths(max_rb) + 50) / 100;
  std::snprintf(text, sizeof text, "lb <%ld%c%01ld-%ld%c%01ld>", (x / 5) / 10, s, (x / 5) % 10, x / 10, s, x % 10);
  SetObjectText(form, 307, text);
  std::snprintf(mask, sizeof mask, "##%c#", s);
  SetField(form, kFieldMaxBucketWeight, ValidateFloatRange, mask, static_cast<float>((x / 5) / 10.0 - 0.05),
           static_cast<float>(x / 10.0));
}

}  // namespace

void ApplyConfigToProgramEditScreen() {
  ScreenTable& form = ProgramEditTable();
  ApplyOptionRows(form);
  // For Banen 12 the field accepts at most 9 buckets and its label reads "<3-9>".
  const int16_t most_buckets = static_cast<int16_t>(formats::machine_config.Banen - 3);
  ScreenObject& buckets = FindObject(form, kFieldNominalBuckets);
  buckets.max = most_buckets;
  SetObjectText(form, 486, "<3-" + std::to_string(most_buckets) + ">");
  // Called separately as well, so a change of units can be reapplied without the option rows.
  ApplyProgramEditUnits();
}

void ApplyProgramEditUnits() {
  ScreenTable& form = ProgramEditTable();
  ApplyUnits(form);
  // False sets the weight field as for accumulation off, the value the accumulation switch passes
  // when unchecked.
  ConfigureWeightField(form, false);
}

}  // namespace screens
