#include "screens/program_form.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/truncate_clamped.h"
#include "service/machine_config.h"

namespace screens {

using namespace ui;

namespace {


bool Pounds() { return service::machine_config.Lbs != 0; }
char Sep() { return DecimalSeparator(); }

// Loading computes in extended precision before truncating.
long TruncLong(long double value) { return app::TruncateClamped<long>(value); }

// Saving rounds every intermediate result to single precision.
float Single(double value) { return static_cast<float>(value); }
long TruncSingle(float value) { return app::TruncateClamped<long>(value); }

std::string Printf(const char* format, long a, char sep, long b) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, sep, b);
  return text;
}

std::string Seconds(uint16_t milliseconds, const char* format) {
  const long hundredths = milliseconds / 10;
  return Printf(format, hundredths / 100, Sep(), hundredths % 100);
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

std::string TargetText(const WeighingProgram& program) {
  const uint16_t stored = program.targetWeight;
  char text[32];
  if (program.IsAccumulation()) {
    const long kilograms = Pounds() ? (TruncLong(stored * static_cast<long double>(service::kPoundsPerKilogram)) >> 5) : (stored >> 5);
    std::snprintf(text, sizeof text, "%4ld", kilograms);
    return text;
  }
  const long thousandths = Pounds() ? TruncLong(stored * static_cast<long double>(service::kPoundsPerKilogram)) : stored;
  return Printf("%02ld%c%03ld", thousandths / 1000, Sep(), thousandths % 1000);
}

std::string ToleranceText(uint16_t grams) {
  if (!Pounds()) return std::to_string(grams);
  // Tenths of an ounce, rounded.
  const long tenths = TruncLong((grams * static_cast<long double>(service::kPoundsPerKilogram) * 16 + 50) / 100);
  return Printf("%01ld%c%1ld", tenths / 10, Sep(), tenths % 10);
}

std::string MaxBucketText(uint16_t grams) {
  const long thousandths = Pounds() ? TruncLong(grams * static_cast<long double>(service::kPoundsPerKilogram)) : grams;
  return Printf(Pounds() ? "%02ld%c%1ld" : "%01ld%c%1ld", thousandths / 1000, Sep(), (thousandths / 100) % 10);
}

uint16_t TargetFromForm(ScreenTable& form, bool accumulation) {
  const float value = FieldFloat(form, kFieldTarget);
  if (accumulation) {
    const long kilograms = Pounds() ? TruncSingle(Single(Single(value / service::kPoundsPerKilogram) + 0.5)) : TruncSingle(value);
    return Clamp16(kilograms << 5);
  }
  if (Pounds()) return Clamp16(TruncSingle(Single(Single(Single(value / service::kPoundsPerKilogram) + 0.0005) * 1000)));
  return Clamp16(TruncSingle(Single(value * 1000.0f)));
}

uint16_t ToleranceFromForm(ScreenTable& form, int16_t id) {
  if (!Pounds()) return FieldUnsigned(form, id);
  const float ounces = FieldFloat(form, id);
  return Clamp16(TruncSingle(Single(Single(Single(Single(ounces * 1000.0f) / service::kPoundsPerKilogram) / 16) + 0.5)));
}

uint16_t MillisecondsFromForm(ScreenTable& form, int16_t id) {
  return Clamp16(TruncSingle(Single(FieldFloat(form, id) * 1000.0f)));
}

uint16_t MaxBucketFromForm(ScreenTable& form) {
  const float value = FieldFloat(form, kFieldMaxBucketWeight);
  if (Pounds()) return Clamp16(TruncSingle(Single(Single(Single(value + 0.05f) / service::kPoundsPerKilogram) * 1000)));
  return Clamp16(TruncSingle(Single(value * 1000.0f)));
}

}  // namespace

void ConfigureWeightField(ScreenTable& form, bool accumulation) {
  const auto& config = service::machine_config;
  const long min = config.MinSol;
  const long max = config.MaxSol;
  char label[64];
  char mask[16];
  if (accumulation) {
    SetObjectText(form, 306, Pounds() ? "lb <2-3000>" : "kg <1-1500>");
    SetObjectFormat(form, kFieldTarget, "####", Pounds() ? 2.0f : 1.0f, Pounds() ? 3000.0f : 1500.0f);
    FindObject(form, kFieldTarget).validator = ValidateIntRange;
    return;
  }
  float low = 0.0f;
  float high = 0.0f;
  if (Pounds()) {
    const long a = TruncLong(min * static_cast<long double>(service::kPoundsPerKilogram));
    const long b = TruncLong(max * static_cast<long double>(service::kPoundsPerKilogram) + 0.5L);
    std::snprintf(label, sizeof label, "lb <%ld%c%ld-%ld%c%ld>", a / 1000, Sep(), (a % 1000) / 100, b / 1000, Sep(),
                  (b % 1000) / 100);
    low = static_cast<float>(TruncLong(min * static_cast<long double>(service::kPoundsPerKilogram) / 100 + 0.5L)) / 10;
    high = static_cast<float>(TruncLong(max * static_cast<long double>(service::kPoundsPerKilogram) / 100 + 0.5L)) / 10;
    std::snprintf(mask, sizeof mask, "###%c###", Sep());
  } else {
    std::snprintf(label, sizeof label, "kg <%ld%c%ld-%ld%c%ld>", min / 1000, Sep(), (min % 1000) / 100, max / 1000,
                  Sep(), (max % 1000) / 100);
    low = static_cast<float>(min) / 1000;
    high = static_cast<float>(max) / 1000;
    std::snprintf(mask, sizeof mask, "##%c###", Sep());
  }
  SetObjectText(form, 306, label);
  SetObjectFormat(form, kFieldTarget, mask, low, high);
  FindObject(form, kFieldTarget).validator = ValidateFloatRange;
}

void ClearForm(ScreenTable& form) {
  for (ScreenObject& object : form)
    if (object.type == OBJ_EDIT) SetObjectText(form, object.id, "");
  // Middle discharge too, while the machine has it hidden.
  for (int16_t id : {kFieldSign, kFieldAccumulation, kFieldBuffering, kFieldMiddleDischarge})
    SetObjectFlag(form, id, 0);
  ConfigureWeightField(form, false);
}

void FillForm(ScreenTable& form, const WeighingProgram& program) {
  const auto& config = service::machine_config;
  SetObjectText(form, kFieldButtonText, program.ButtonText());
  ConfigureWeightField(form, program.IsAccumulation());
  SetObjectText(form, kFieldTarget, TargetText(program));
  SetObjectText(form, kFieldSpeedTolerance, ToleranceText(program.speedTolerance));
  SetObjectText(form, kFieldLimitTolerance, ToleranceText(program.limitTolerance));
  SetObjectText(form, kFieldBucketDischarge, Seconds(program.bucketDischargeTime, "%ld%c%02ld"));
  SetObjectText(form, kFieldBeltSpeed, std::to_string(program.beltSpeed));
  SetObjectText(form, kFieldVibratorRunOn, Seconds(program.vibratorRunOnTime, "%02ld%c%02ld"));
  SetObjectText(form, kFieldBufferDischarge, Seconds(program.bufferDischargeTime, "%02ld%c%02ld"));
  // Before format 0x0400 a program did not hold its bucket count.
  const int buckets = program.formatVersion < 0x0400 ? config.BNominaal : program.nominalBucketCount;
  SetObjectText(form, kFieldNominalBuckets, std::to_string(buckets));
  SetObjectText(form, kFieldDischargeBeltSpeed, std::to_string(program.dischargeBeltSpeed));
  SetObjectText(form, kFieldMaxBucketWeight, MaxBucketText(program.maxBucketWeight));
  SetObjectFlag(form, kFieldSign, (program.programFlags & kFlagSign) ? 1 : 0);
  SetObjectFlag(form, kFieldAccumulation, program.IsAccumulation() ? 1 : 0);
  if (config.BiMidAf != 0) SetObjectFlag(form, kFieldMiddleDischarge, (program.programFlags & kFlagMiddleDischarge) ? 1 : 0);
  SetObjectFlag(form, kFieldBuffering, program.buffering);
}

WeighingProgram ReadForm(ScreenTable& form, const WeighingProgram& extra_times_from) {
  const auto& config = service::machine_config;
  WeighingProgram program;
  std::string text;
  GetObjectText(form, kFieldButtonText, text);
  program.SetButtonText(text);
  const bool accumulation = GetObjectFlag(form, kFieldAccumulation) != 0;
  program.targetWeight = TargetFromForm(form, accumulation);
  program.speedTolerance = ToleranceFromForm(form, kFieldSpeedTolerance);
  program.limitTolerance = ToleranceFromForm(form, kFieldLimitTolerance);
  program.bucketDischargeTime = MillisecondsFromForm(form, kFieldBucketDischarge);
  program.beltSpeed = FieldUnsigned(form, kFieldBeltSpeed);
  program.vibratorRunOnTime = MillisecondsFromForm(form, kFieldVibratorRunOn);
  program.bufferDischargeTime = MillisecondsFromForm(form, kFieldBufferDischarge);
  program.extraTime1 = extra_times_from.extraTime1;
  program.extraTime2 = extra_times_from.extraTime2;
  program.formatVersion = kProgramFormatVersion;
  program.maxBucketWeight = MaxBucketFromForm(form);
  uint16_t flags = 0;
  if (GetObjectFlag(form, kFieldSign) != 0) flags |= kFlagSign;
  if (accumulation) flags |= kFlagAccumulation;
  if (config.BiMidAf != 0 && GetObjectFlag(form, kFieldMiddleDischarge) != 0) flags |= kFlagMiddleDischarge;
  if (config.FAfvoer != 0) flags |= kFlagDischargeBelts;
  program.programFlags = flags;
  program.buffering = GetObjectFlag(form, kFieldBuffering) != 0 ? 1 : 0;
  program.nominalBucketCount = FieldUnsigned(form, kFieldNominalBuckets);
  program.dischargeBeltSpeed = FieldUnsigned(form, kFieldDischargeBeltSpeed);
  return program;
}

}  // namespace screens
