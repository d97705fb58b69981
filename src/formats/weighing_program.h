// A weighing program: one product recipe of the weigher, kept in its own
// 117-byte file PRG_00.USR .. PRG_89.USR (program n + 1 is file n) in the
// working directory. Little-endian 16-bit fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats {

constexpr std::size_t kProgramRecordSize = 117;
constexpr int kProgramCount = 90;
constexpr uint16_t kProgramFormatVersion = 0x0507;  // BCD digits of the console version "05.07"

// programFlags bits.
constexpr uint16_t kFlagSign = 0x0001;
constexpr uint16_t kFlagAccumulation = 0x0002;  // target in whole kg x 32
constexpr uint16_t kFlagMiddleDischarge = 0x0004;
constexpr uint16_t kFlagDischargeBelts = 0x0008;

struct WeighingProgram {
  uint16_t targetWeight = 0;  // g; accumulation: kg x 32
  uint16_t speedTolerance = 0;
  uint16_t limitTolerance = 0;
  std::array<char, 21> buttonText = {};
  uint16_t bucketDischargeTime = 0;
  uint16_t beltSpeed = 0;
  uint16_t vibratorRunOnTime = 0;
  uint16_t extraTime1 = 0;
  uint16_t extraTime2 = 0;
  uint16_t bufferDischargeTime = 0;
  uint16_t reserved39 = 0;
  std::array<uint16_t, 6> reservedWords = {};
  uint16_t formatVersion = 0;
  uint16_t maxBucketWeight = 0;
  uint16_t programFlags = 0;
  uint16_t bucketCloseTime = 0;
  uint16_t productWeight = 0;
  uint16_t productFillTime = 0;
  uint16_t timeWeight = 0;
  uint16_t autoTareInterval = 0;
  uint16_t bufferCloseTime = 0;
  uint16_t buffering = 0;
  uint16_t nominalBucketCount = 0;
  uint16_t dischargeBeltSpeed = 0;
  std::array<uint8_t, 40> reserved77 = {};

  std::string ButtonText() const;
  void SetButtonText(const std::string& text);
  bool IsAccumulation() const { return (programFlags & kFlagAccumulation) != 0; }
};

// The record's 16-bit words (little-endian) with their offsets and the
// names the audit trail and the plant know them by; the name (21 bytes at
// 6), the reserved words (39, 41-52) and the reserved bytes (77-116) are
// carried as the file has them. Reading, writing and listing all use this
// one table.
struct ProgramWord {
  std::size_t offset;
  uint16_t WeighingProgram::*member;
  const char* name;
};
extern const std::array<ProgramWord, 21> kProgramWords;

WeighingProgram DecodeProgram(const std::array<uint8_t, kProgramRecordSize>& bytes);
std::array<uint8_t, kProgramRecordSize> EncodeProgram(const WeighingProgram& program);

// "PRG_%02d.USR" of the file number.
std::string ProgramFileName(int file_number);
// The file number read back from such a name ("PRG_%2d.USR"), or -1.
int ProgramFileNumber(const std::string& file_name);

// Reads a program file whole; nullopt when it cannot be opened or is shorter
// than a record.
std::optional<WeighingProgram> ReadProgramFile(int file_number);
// Replaces a program file whole (atomically). Returns false when it could not
// be written; the old file is then left as it was.
bool WriteProgramFile(int file_number, const WeighingProgram& program);

// The console's current-program record: the program last read for the
// running program, a button caption or the edit form.
extern WeighingProgram current_program;

}  // namespace formats
