// Between a weighing program's record and the edit form: the form shows the
// record in the machine's display unit (kilograms or pounds and ounces) with
// the decimal separator of the language, and a save converts back what the
// operator changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/weighing_program.h"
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

// What the form showed when a program was opened: the record as its file
// holds it (none for an empty slot), the record as the console uses it, and
// the text of every field and the flag of every switch then.
struct ShownProgram {
  std::optional<formats::WeighingProgram> file;
  formats::WeighingProgram in_use;
  std::vector<std::pair<int16_t, std::string>> texts;
  std::vector<std::pair<int16_t, int16_t>> flags;
};

// A program as the console uses it, in the current format: a file from
// before format 0x0400 takes the machine's B Nominaal, one from before 0x0411
// the belt speed 10 and the machine's discharge belts, as the transfer to the
// unit does.
formats::WeighingProgram ProgramInUse(const formats::WeighingProgram& file);

// Fills the form from a program as the console uses it (the weight field is
// configured for it) and tells what it showed.
ShownProgram FillForm(ui::ScreenTable& form, const formats::WeighingProgram& file);
// The form of a new program in an empty slot: every field empty, every
// toggle and check box off, the weight field for a target in kilograms or
// pounds (not accumulated). Nothing of the program shown before stays behind.
ShownProgram ClearForm(ui::ScreenTable& form);

// The record the form stands for. A field the operator left as it was shown
// keeps the value it was shown from; one that was changed is converted back
// from the form. Without any change it is the file's record as it was, byte
// for byte; with one it is stamped with the current format. An empty slot
// gives a fresh record of the form.
formats::WeighingProgram ReadForm(ui::ScreenTable& form, const ShownProgram& shown);

// Sets the weight field's label, limits, check and mask for the unit and the
// accumulation flag.
void ConfigureWeightField(ui::ScreenTable& form, bool accumulation);

}  // namespace screens
