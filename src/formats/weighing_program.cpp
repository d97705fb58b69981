#include "formats/weighing_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/byte_order.h"
#include "platform/files.h"

namespace formats {

WeighingProgram current_program;

// The name holds at most 20 characters; the 21st byte is its terminator
// when it is that long. Another console may have left something else in
// that byte: it is no part of the name, and it is kept as the file has it.
constexpr std::size_t kButtonTextLength = 20;

std::string WeighingProgram::ButtonText() const {
  return std::string(buttonText.data(), strnlen(buttonText.data(), kButtonTextLength));
}

void WeighingProgram::SetButtonText(const std::string& text) {
  std::fill_n(buttonText.begin(), kButtonTextLength, '\0');
  std::memcpy(buttonText.data(), text.data(), std::min(text.size(), kButtonTextLength));
}

WeighingProgram DecodeProgram(const std::array<uint8_t, kProgramRecordSize>& raw) {
  const uint8_t* p = raw.data();
  WeighingProgram program;
  program.targetWeight = bytes::read_u16_le(p + 0);
  program.speedTolerance = bytes::read_u16_le(p + 2);
  program.limitTolerance = bytes::read_u16_le(p + 4);
  std::memcpy(program.buttonText.data(), p + 6, 21);
  program.bucketDischargeTime = bytes::read_u16_le(p + 27);
  program.beltSpeed = bytes::read_u16_le(p + 29);
  program.vibratorRunOnTime = bytes::read_u16_le(p + 31);
  program.extraTime1 = bytes::read_u16_le(p + 33);
  program.extraTime2 = bytes::read_u16_le(p + 35);
  program.bufferDischargeTime = bytes::read_u16_le(p + 37);
  program.reserved39 = bytes::read_u16_le(p + 39);
  for (std::size_t i = 0; i < 6; ++i) program.reservedWords[i] = bytes::read_u16_le(p + 41 + 2 * i);
  program.formatVersion = bytes::read_u16_le(p + 53);
  program.maxBucketWeight = bytes::read_u16_le(p + 55);
  program.programFlags = bytes::read_u16_le(p + 57);
  program.bucketCloseTime = bytes::read_u16_le(p + 59);
  program.productWeight = bytes::read_u16_le(p + 61);
  program.productFillTime = bytes::read_u16_le(p + 63);
  program.timeWeight = bytes::read_u16_le(p + 65);
  program.autoTareInterval = bytes::read_u16_le(p + 67);
  program.bufferCloseTime = bytes::read_u16_le(p + 69);
  program.buffering = bytes::read_u16_le(p + 71);
  program.nominalBucketCount = bytes::read_u16_le(p + 73);
  program.dischargeBeltSpeed = bytes::read_u16_le(p + 75);
  std::memcpy(program.reserved77.data(), p + 77, 40);
  return program;
}

std::array<uint8_t, kProgramRecordSize> EncodeProgram(const WeighingProgram& program) {
  std::array<uint8_t, kProgramRecordSize> raw{};
  uint8_t* p = raw.data();
  bytes::write_u16_le(p + 0, program.targetWeight);
  bytes::write_u16_le(p + 2, program.speedTolerance);
  bytes::write_u16_le(p + 4, program.limitTolerance);
  std::memcpy(p + 6, program.buttonText.data(), 21);
  bytes::write_u16_le(p + 27, program.bucketDischargeTime);
  bytes::write_u16_le(p + 29, program.beltSpeed);
  bytes::write_u16_le(p + 31, program.vibratorRunOnTime);
  bytes::write_u16_le(p + 33, program.extraTime1);
  bytes::write_u16_le(p + 35, program.extraTime2);
  bytes::write_u16_le(p + 37, program.bufferDischargeTime);
  bytes::write_u16_le(p + 39, program.reserved39);
  for (std::size_t i = 0; i < 6; ++i) bytes::write_u16_le(p + 41 + 2 * i, program.reservedWords[i]);
  bytes::write_u16_le(p + 53, program.formatVersion);
  bytes::write_u16_le(p + 55, program.maxBucketWeight);
  bytes::write_u16_le(p + 57, program.programFlags);
  bytes::write_u16_le(p + 59, program.bucketCloseTime);
  bytes::write_u16_le(p + 61, program.productWeight);
  bytes::write_u16_le(p + 63, program.productFillTime);
  bytes::write_u16_le(p + 65, program.timeWeight);
  bytes::write_u16_le(p + 67, program.autoTareInterval);
  bytes::write_u16_le(p + 69, program.bufferCloseTime);
  bytes::write_u16_le(p + 71, program.buffering);
  bytes::write_u16_le(p + 73, program.nominalBucketCount);
  bytes::write_u16_le(p + 75, program.dischargeBeltSpeed);
  std::memcpy(p + 77, program.reserved77.data(), 40);
  return raw;
}

std::string ProgramFileName(int file_number) {
  char name[32];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

int ProgramFileNumber(const std::string& file_name) {
  int number = -1;
  if (std::sscanf(file_name.c_str(), "PRG_%2d.USR", &number) != 1) return -1;
  return number;
}

std::optional<WeighingProgram> ReadProgramFile(int file_number) {
  if (file_number < 0) return std::nullopt;
  auto contents = platform::ReadFileBytes(ProgramFileName(file_number), kProgramRecordSize);
  if (!contents || contents->size() < kProgramRecordSize) return std::nullopt;
  std::array<uint8_t, kProgramRecordSize> raw{};
  std::memcpy(raw.data(), contents->data(), kProgramRecordSize);
  return DecodeProgram(raw);
}

bool WriteProgramFile(int file_number, const WeighingProgram& program) {
  const auto raw = EncodeProgram(program);
  return platform::WriteFileAtomically(ProgramFileName(file_number), raw).empty();
}

}  // namespace formats
