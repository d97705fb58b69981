/*
 * Converts between the 117-byte program record and WeighingProgram, and reads and writes the
 * record as a PRG_nn.USR file. kProgramWords drives both DecodeProgram and EncodeProgram through
 * pointers-to-member. The name, the reserved words and the reserved bytes are copied verbatim.
 * Together these cover each of the 117 bytes exactly once, so encoding a decoded record gives back
 * the same bytes. ReadProgramFile and WriteProgramFile only add file handling around the two
 * conversions.
 */
#include "formats/weighing_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/byte_order.h"
#include "platform/files.h"

namespace formats {

// A zero-initialised record until some caller reads a program into it.
WeighingProgram current_program;

// The name holds at most 20 characters; the 21st byte is its terminator
// when it is that long. Another console may have left something else in
// that byte: it is no part of the name, and it is kept as the file has it.
constexpr std::size_t kButtonTextLength = 20;

// strnlen stops at 20 bytes, so byte 21 is never part of the name; a name with no terminator in
// its first 20 bytes yields exactly 20 characters.
std::string WeighingProgram::ButtonText() const {
  return std::string(buttonText.data(), strnlen(buttonText.data(), kButtonTextLength));
}

// Clears only the first 20 bytes, so byte 21 keeps whatever the file had. Longer texts are cut to
// 20 bytes, and an embedded NUL would end the name when ButtonText reads it back.
void WeighingProgram::SetButtonText(const std::string& text) {
  std::fill_n(buttonText.begin(), kButtonTextLength, '\0');
  std::memcpy(buttonText.data(), text.data(), std::min(text.size(), kButtonTextLength));
}

// Each entry covers two bytes at its offset; the offsets leave 6-26, 39-52 and 77-116 for the
// verbatim parts.
const std::array<ProgramWord, 21> kProgramWords{{
    {0, &WeighingProgram::targetWeight, "targetWeight"},
    {2, &WeighingProgram::speedTolerance, "speedTolerance"},
    {4, &WeighingProgram::limitTolerance, "limitTolerance"},
    {27, &WeighingProgram::bucketDischargeTime, "bucketDischargeTime"},
    {29, &WeighingProgram::beltSpeed, "beltSpeed"},
    {31, &WeighingProgram::vibratorRunOnTime, "vibratorRunOnTime"},
    {33, &WeighingProgram::extraTime1, "extraTime1"},
    {35, &WeighingProgram::extraTime2, "extraTime2"},
    {37, &WeighingProgram::bufferDischargeTime, "bufferDischargeTime"},
    {53, &WeighingProgram::formatVersion, "formatVersion"},
    {55, &WeighingProgram::maxBucketWeight, "maxBucketWeight"},
    {57, &WeighingProgram::programFlags, "programFlags"},
    {59, &WeighingProgram::bucketCloseTime, "bucketCloseTime"},
    {61, &WeighingProgram::productWeight, "productWeight"},
    {63, &WeighingProgram::productFillTime, "productFillTime"},
    {65, &WeighingProgram::timeWeight, "timeWeight"},
    {67, &WeighingProgram::autoTareInterval, "autoTareInterval"},
    {69, &WeighingProgram::bufferCloseTime, "bufferCloseTime"},
    {71, &WeighingProgram::buffering, "buffering"},
    {73, &WeighingProgram::nominalBucketCount, "nominalBucketCount"},
    {75, &WeighingProgram::dischargeBeltSpeed, "dischargeBeltSpeed"},
}};

namespace {

// The parts of the record the table of words leaves out.
constexpr std::size_t kButtonTextOffset = 6;
// Twenty name bytes plus the terminator byte.
constexpr std::size_t kButtonTextBytes = 21;
constexpr std::size_t kReserved39Offset = 39;
// Six words, bytes 41 through 52.
constexpr std::size_t kReservedWordsOffset = 41;
// Forty bytes, 77 through 116, reaching the end of the 117-byte record.
constexpr std::size_t kReserved77Offset = 77;

}  // namespace

// The array's fixed size keeps every offset read inside the record.
WeighingProgram DecodeProgram(const std::array<uint8_t, kProgramRecordSize>& raw) {
  const uint8_t* p = raw.data();
  WeighingProgram program;
  for (const ProgramWord& word : kProgramWords) program.*word.member = bytes::read_u16_le(p + word.offset);
  std::memcpy(program.buttonText.data(), p + kButtonTextOffset, kButtonTextBytes);
  program.reserved39 = bytes::read_u16_le(p + kReserved39Offset);
  for (std::size_t i = 0; i < program.reservedWords.size(); ++i)
    program.reservedWords[i] = bytes::read_u16_le(p + kReservedWordsOffset + 2 * i);
  std::memcpy(program.reserved77.data(), p + kReserved77Offset, program.reserved77.size());
  return program;
}

std::array<uint8_t, kProgramRecordSize> EncodeProgram(const WeighingProgram& program) {
  // Zero-filled first, although every byte is then overwritten by the table, the name or the
  // reserved parts.
  std::array<uint8_t, kProgramRecordSize> raw{};
  uint8_t* p = raw.data();
  for (const ProgramWord& word : kProgramWords) bytes::write_u16_le(p + word.offset, program.*word.member);
  std::memcpy(p + kButtonTextOffset, program.buttonText.data(), kButtonTextBytes);
  bytes::write_u16_le(p + kReserved39Offset, program.reserved39);
  for (std::size_t i = 0; i < program.reservedWords.size(); ++i)
    bytes::write_u16_le(p + kReservedWordsOffset + 2 * i, program.reservedWords[i]);
  std::memcpy(p + kReserved77Offset, program.reserved77.data(), program.reserved77.size());
  return raw;
}

// For example, 5 gives "PRG_05.USR"; numbers of 100 or more print with three digits.
std::string ProgramFileName(int file_number) {
  char name[32];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

// At most two digits are read, so "PRG_07.USR" and "PRG_7.USR" both give 7. A name without digits
// after "PRG_" gives -1.
int ProgramFileNumber(const std::string& file_name) {
  int number = -1;
  if (std::sscanf(file_name.c_str(), "PRG_%2d.USR", &number) != 1) return -1;
  return number;
}

// A negative number is refused before any name is built. At most 117 bytes are read, so any extra
// bytes in a longer file are ignored.
std::optional<WeighingProgram> ReadProgramFile(int file_number) {
  if (file_number < 0) return std::nullopt;
  auto contents = platform::ReadFileBytes(ProgramFileName(file_number), kProgramRecordSize);
  if (!contents || contents->size() < kProgramRecordSize) return std::nullopt;
  std::array<uint8_t, kProgramRecordSize> raw{};
  std::memcpy(raw.data(), contents->data(), kProgramRecordSize);
  return DecodeProgram(raw);
}

// An empty result from WriteFileAtomically counts as success.
bool WriteProgramFile(int file_number, const WeighingProgram& program) {
  const auto raw = EncodeProgram(program);
  return platform::WriteFileAtomically(ProgramFileName(file_number), raw).empty();
}

}  // namespace formats
