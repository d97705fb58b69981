#include "screens/program_form.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "formats/truncate_clamped.h"
#include "formats/machine_config.h"
#include "formats/weights.h"

namespace screens {

using namespace ui;

namespace {


bool Pounds() { return formats::machine_config.Lbs != 0; }
char Sep() { return DecimalSeparator(); }


// A whole part and a fraction with the decimal separator between, each
// filled with zeros to at least its number of digits.
std::string Decimal(long whole, int whole_digits, long fraction, int fraction_digits) {
  return fmt::format("{:0{}}{}{:0{}}", whole, whole_digits, Sep(), fraction, fraction_digits);
}

std::string Seconds(uint16_t milliseconds, int whole_digits) {
  const long hundredths = milliseconds / 10;
  return Decimal(hundredths / 100, whole_digits, hundredths % 100, 2);
}

float FieldFloat(ScreenTable& form, int16_t id) {
  float value = 0.0f;
  GetObjectFloat(form, id, value);
  return value;
}

uint16_t FieldUnsigned(ScreenTable& form, int16_t id) {
  uint16_t value = 0;
  GetObjectUInt(form, id, value);
  return value;
}

uint16_t Clamp16(long value) { return static_cast<uint16_t>(value & 0xFFFF); }

std::string TargetText(const formats::WeighingProgram& program) {
  const uint16_t stored = program.targetWeight;
  if (program.IsAccumulation()) {
    return fmt::format("{:4}", formats::DisplayThousandths(stored, Pounds()) >> 5);
  }
  const long thousandths = formats::DisplayThousandths(stored, Pounds());
  return Decimal(thousandths / 1000, 2, thousandths % 1000, 3);
}

std::string ToleranceText(uint16_t grams) {
  if (!Pounds()) return std::to_string(grams);
  const long tenths = formats::OunceTenths(grams);
  return Decimal(tenths / 10, 1, tenths % 10, 1);
}

std::string MaxBucketText(uint16_t grams) {
  const long thousandths = formats::DisplayThousandths(grams, Pounds());
  return Decimal(thousandths / 1000, Pounds() ? 2 : 1, (thousandths / 100) % 10, 1);
}

// The grams a target typed in the display unit is saved as (before the
// record's 16 bits), by the save's own steps.
long TargetGrams(float value) { return formats::TypedTargetGrams(value, Pounds()); }

uint16_t TargetFromForm(ScreenTable& form, bool accumulation) {
  const float value = FieldFloat(form, kFieldTarget);
  if (accumulation) {
    return Clamp16(formats::TypedAccumulationKilograms(value, Pounds()) << 5);
  }
  return Clamp16(TargetGrams(value));
}

// The target in thousandths of the display unit that the field takes at
// its lowest (the first whose grams reach `grams`) or at its highest (the
// last whose grams stay within `grams`). The save converts in single
// precision, so the limits are found by its own conversion rather than by
// converting the grams back: 5,500 lb would otherwise be taken for 2495 g
// beside a MinSol of 2500 g.
long TargetLimitThousandths(long grams, bool lowest) {
  auto grams_of = [](long thousandths) { return TargetGrams(static_cast<float>(thousandths / 1000.0)); };
  long thousandths = static_cast<long>(Pounds() ? formats::PoundsOf(grams) : grams);
  if (lowest) {
    while (thousandths > 0 && grams_of(thousandths - 1) >= grams) --thousandths;
    while (grams_of(thousandths) < grams) ++thousandths;
  } else {
    while (grams_of(thousandths + 1) <= grams) ++thousandths;
    while (thousandths > 0 && grams_of(thousandths) > grams) --thousandths;
  }
  return thousandths;
}

uint16_t ToleranceFromForm(ScreenTable& form, int16_t id) {
  if (!Pounds()) return FieldUnsigned(form, id);
  return Clamp16(formats::TypedOunceGrams(FieldFloat(form, id)));
}

uint16_t MillisecondsFromForm(ScreenTable& form, int16_t id) {
  return Clamp16(formats::TruncateClamped<long>(static_cast<float>(FieldFloat(form, id) * 1000.0f)));
}

uint16_t MaxBucketFromForm(ScreenTable& form) {
  return Clamp16(formats::TypedMaxBucketGrams(FieldFloat(form, kFieldMaxBucketWeight), Pounds()));
}

}  // namespace

void ConfigureWeightField(ScreenTable& form, bool accumulation) {
  const auto& config = formats::machine_config;
  const long min = config.MinSol;
  const long max = config.MaxSol;
  if (accumulation) {
    SetObjectText(form, 306, Pounds() ? "lb <2-3000>" : "kg <1-1500>");
    SetObjectFormat(form, kFieldTarget, "####", Pounds() ? 2.0f : 1.0f, Pounds() ? 3000.0f : 1500.0f);
    FindObject(form, kFieldTarget).validator = ValidateIntRange;
    return;
  }
  // The field takes what saves inside MinSol..MaxSol; the hint shows its
  // ends in tenths, rounded inwards, so that both ends are taken.
  const long low = TargetLimitThousandths(min, true);
  const long high = TargetLimitThousandths(max, false);
  const long low_tenths = (low + 99) / 100;
  const long high_tenths = high / 100;
  SetObjectText(form, 306, fmt::format("{} <{}{}{}-{}{}{}>", Pounds() ? "lb" : "kg", low_tenths / 10, Sep(),
                                       low_tenths % 10, high_tenths / 10, Sep(), high_tenths % 10));
  const std::string mask = fmt::format("{}{}###", Pounds() ? "###" : "##", Sep());
  SetObjectFormat(form, kFieldTarget, mask, static_cast<float>(low / 1000.0), static_cast<float>(high / 1000.0));
  FindObject(form, kFieldTarget).validator = ValidateFloatRange;
}

formats::WeighingProgram ProgramInUse(const formats::WeighingProgram& file) {
  const auto& config = formats::machine_config;
  formats::WeighingProgram program = file;
  if (file.formatVersion < 0x0400) program.nominalBucketCount = static_cast<uint16_t>(config.BNominaal);
  if (file.formatVersion < 0x0411) {
    program.dischargeBeltSpeed = 10;
    if (config.FAfvoer != 0) program.programFlags |= formats::kFlagDischargeBelts;
  }
  program.formatVersion = formats::kProgramFormatVersion;
  return program;
}

namespace {

// The form's fields with a text and its switches, each with the part of the
// record it converts back into.
struct TextField {
  int16_t id;
  void (*take)(ScreenTable& form, formats::WeighingProgram& program);
};

bool Accumulation(ScreenTable& form) { return GetObjectFlag(form, kFieldAccumulation) != 0; }

const TextField kTextFields[] = {
    {kFieldButtonText,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       std::string text;
       GetObjectText(form, kFieldButtonText, text);
       program.SetButtonText(text);
     }},
    {kFieldTarget,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.targetWeight = TargetFromForm(form, Accumulation(form));
     }},
    {kFieldSpeedTolerance,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.speedTolerance = ToleranceFromForm(form, kFieldSpeedTolerance);
     }},
    {kFieldLimitTolerance,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.limitTolerance = ToleranceFromForm(form, kFieldLimitTolerance);
     }},
    {kFieldBucketDischarge,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.bucketDischargeTime = MillisecondsFromForm(form, kFieldBucketDischarge);
     }},
    {kFieldBeltSpeed,
     [](ScreenTable& form, formats::WeighingProgram& program) { program.beltSpeed = FieldUnsigned(form, kFieldBeltSpeed); }},
    {kFieldVibratorRunOn,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.vibratorRunOnTime = MillisecondsFromForm(form, kFieldVibratorRunOn);
     }},
    {kFieldBufferDischarge,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.bufferDischargeTime = MillisecondsFromForm(form, kFieldBufferDischarge);
     }},
    {kFieldMaxBucketWeight,
     [](ScreenTable& form, formats::WeighingProgram& program) { program.maxBucketWeight = MaxBucketFromForm(form); }},
    {kFieldNominalBuckets,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.nominalBucketCount = FieldUnsigned(form, kFieldNominalBuckets);
     }},
    {kFieldDischargeBeltSpeed,
     [](ScreenTable& form, formats::WeighingProgram& program) {
       program.dischargeBeltSpeed = FieldUnsigned(form, kFieldDischargeBeltSpeed);
     }},
};

struct SwitchField {
  int16_t id;
  uint16_t flag_bit;  // of programFlags; 0 for Bufferen, a word of its own
};

// Middenafvoer only while the machine has a middle discharge: without it the
// form does not show it and the bit stays as the program has it.
constexpr SwitchField kSwitches[] = {
    {kFieldSign, formats::kFlagSign},
    {kFieldAccumulation, formats::kFlagAccumulation},
    {kFieldMiddleDischarge, formats::kFlagMiddleDischarge},
    {kFieldBuffering, 0},
};

bool SwitchShown(const SwitchField& field) {
  return field.id != kFieldMiddleDischarge || formats::machine_config.BiMidAf != 0;
}

int16_t SwitchOf(const formats::WeighingProgram& program, const SwitchField& field) {
  if (field.flag_bit == 0) return program.buffering;
  return (program.programFlags & field.flag_bit) != 0 ? 1 : 0;
}

void TakeSwitch(ScreenTable& form, const SwitchField& field, formats::WeighingProgram& program) {
  const bool on = GetObjectFlag(form, field.id) != 0;
  if (field.flag_bit == 0) {
    program.buffering = on ? 1 : 0;
    return;
  }
  program.programFlags = static_cast<uint16_t>(on ? program.programFlags | field.flag_bit
                                                  : program.programFlags & ~field.flag_bit);
}

ShownProgram WhatTheFormShows(ScreenTable& form) {
  ShownProgram shown;
  for (const TextField& field : kTextFields) shown.texts.emplace_back(field.id, std::string(TextOf(FindObject(form, field.id))));
  for (const SwitchField& field : kSwitches) shown.flags.emplace_back(field.id, GetObjectFlag(form, field.id));
  return shown;
}

bool TextChanged(ScreenTable& form, const ShownProgram& shown, int16_t id) {
  for (const auto& [shown_id, text] : shown.texts)
    if (shown_id == id) return TextOf(FindObject(form, id)) != text;
  return true;
}

bool SwitchChanged(ScreenTable& form, const ShownProgram& shown, int16_t id) {
  for (const auto& [shown_id, flag] : shown.flags)
    if (shown_id == id) return GetObjectFlag(form, id) != flag;
  return true;
}

// A new program: every field from the form, the discharge belts from the
// machine.
formats::WeighingProgram FreshRecord(ScreenTable& form) {
  formats::WeighingProgram program;
  for (const TextField& field : kTextFields) field.take(form, program);
  for (const SwitchField& field : kSwitches)
    if (SwitchShown(field)) TakeSwitch(form, field, program);
  if (formats::machine_config.FAfvoer != 0) program.programFlags |= formats::kFlagDischargeBelts;
  program.formatVersion = formats::kProgramFormatVersion;
  return program;
}

}  // namespace

ShownProgram FillForm(ScreenTable& form, const formats::WeighingProgram& file) {
  const formats::WeighingProgram program = ProgramInUse(file);
  SetObjectText(form, kFieldButtonText, program.ButtonText());
  ConfigureWeightField(form, program.IsAccumulation());
  SetObjectText(form, kFieldTarget, TargetText(program));
  SetObjectText(form, kFieldSpeedTolerance, ToleranceText(program.speedTolerance));
  SetObjectText(form, kFieldLimitTolerance, ToleranceText(program.limitTolerance));
  SetObjectText(form, kFieldBucketDischarge, Seconds(program.bucketDischargeTime, 1));
  SetObjectText(form, kFieldBeltSpeed, std::to_string(program.beltSpeed));
  SetObjectText(form, kFieldVibratorRunOn, Seconds(program.vibratorRunOnTime, 2));
  SetObjectText(form, kFieldBufferDischarge, Seconds(program.bufferDischargeTime, 2));
  SetObjectText(form, kFieldNominalBuckets, std::to_string(program.nominalBucketCount));
  SetObjectText(form, kFieldDischargeBeltSpeed, std::to_string(program.dischargeBeltSpeed));
  SetObjectText(form, kFieldMaxBucketWeight, MaxBucketText(program.maxBucketWeight));
  for (const SwitchField& field : kSwitches)
    if (SwitchShown(field)) SetObjectFlag(form, field.id, SwitchOf(program, field));
  ShownProgram shown = WhatTheFormShows(form);
  shown.file = file;
  shown.in_use = program;
  return shown;
}

ShownProgram ClearForm(ScreenTable& form) {
  for (ScreenObject& object : form)
    if (object.type == OBJ_EDIT) SetObjectText(form, object.id, "");
  // A new program starts from the defaults: nothing of the program shown
  // before stays behind (middle discharge too, while the machine has it
  // hidden), and the weight field is for a target in kilograms or pounds.
  for (int16_t id : {kFieldSign, kFieldAccumulation, kFieldBuffering, kFieldMiddleDischarge})
    SetObjectFlag(form, id, 0);
  ConfigureWeightField(form, false);
  return WhatTheFormShows(form);
}

formats::WeighingProgram ReadForm(ScreenTable& form, const ShownProgram& shown) {
  if (!shown.file) return FreshRecord(form);
  formats::WeighingProgram program = shown.in_use;
  bool changed = false;
  // The weight is read in the unit the Optelgeheugen switch now gives it.
  const bool accumulation_switched = SwitchChanged(form, shown, kFieldAccumulation);
  for (const TextField& field : kTextFields) {
    if (!TextChanged(form, shown, field.id) && !(field.id == kFieldTarget && accumulation_switched)) continue;
    field.take(form, program);
    changed = true;
  }
  for (const SwitchField& field : kSwitches) {
    if (!SwitchShown(field) || !SwitchChanged(form, shown, field.id)) continue;
    TakeSwitch(form, field, program);
    changed = true;
  }
  return changed ? program : *shown.file;
}

}  // namespace screens
