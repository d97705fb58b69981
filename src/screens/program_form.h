// Between a weighing program's record and the edit form: the form shows the
// record in the machine's display unit (kilograms or pounds and ounces) with
// the decimal separator of the language, and a save converts it back.
#pragma once

#include <cstdint>

#include "screens/weighing_program.h"
#include "ui/screen_object.h"

namespace screens {

// Object ids of the form's fields.
constexpr int16_t kFieldButtonText = 130;
constexpr int16_t kFieldAccumulation = 461;
constexpr int16_t kFieldSign = 353;
constexpr int16_t kFieldTarget = 134;
constexpr int16_t kFieldSpeedTolerance = 135;
constexpr int16_t kFieldLimitTolerance = 136;
constexpr int16_t kFieldBucketDischarge = 137;
constexpr int16_t kFieldBeltSpeed = 138;
constexpr int16_t kFieldVibratorRunOn = 139;
constexpr int16_t kFieldBufferDischarge = 336;
constexpr int16_t kFieldMaxBucketWeight = 144;
constexpr int16_t kFieldNominalBuckets = 485;
constexpr int16_t kFieldBuffering = 444;
constexpr int16_t kFieldMiddleDischarge = 465;
constexpr int16_t kFieldDischargeBeltSpeed = 490;

// The form of a new program: every field empty, every toggle and check box
// off, the weight field for a target in kilograms or pounds (not
// accumulated). Nothing of the program shown before stays behind.
void ClearForm(ui::ScreenTable& form);
// Fills the form from a program (the weight field is configured for it).
void FillForm(ui::ScreenTable& form, const WeighingProgram& program);
// Builds a fresh record from the form: only the fields the form shows, the
// format version and the flags are filled; extra_times_from keeps the two
// times the form has no field for.
WeighingProgram ReadForm(ui::ScreenTable& form, const WeighingProgram& extra_times_from);

// Sets the weight field's label, limits, check and mask for the unit and the
// accumulation flag.
void ConfigureWeightField(ui::ScreenTable& form, bool accumulation);

}  // namespace screens
