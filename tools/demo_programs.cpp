// Writes a few sample weighing programs into a directory that has none, so a
// fresh demonstration console has products to start, and makes the console
// start in Dutch: with no language in its save file it would take the first
// message file of the directory listing, which is the German one.
//
//   demo_programs DIRECTORY
#include <algorithm>
#include <cstdio>
#include <string>

#include "formats/console_files.h"
#include "platform/files.h"
#include "formats/weighing_program.h"

namespace {

struct Sample {
  int file_number;
  const char* name;
  uint16_t target_g;
  uint16_t flags;
};

constexpr Sample kSamples[] = {
    {0, "Appels", 2500, 0},
    {1, "Peren", 3000, 0},
    {2, "Snoepmix", 2750, 0},
    {3, "Noten", 5000, 0},
    {9, "Aardappelen bulk", 25 * 32, formats::kFlagAccumulation},
};

// The save file keeps what it holds; only an empty language name is set.
int StartInDutch(const std::string& directory) {
  const std::string path = directory + "/save.vxw";
  formats::SaveRecord record;
  if (auto bytes = platform::ReadFileBytes(path, formats::SaveRecord::kSize); bytes && bytes->size() == formats::SaveRecord::kSize)
    std::copy(bytes->begin(), bytes->end(), record.bytes().begin());
  if (!record.LanguageFileName().empty()) return 0;
  record.SetLanguageFileName("ZELO_NL.MSG");
  if (std::string error = platform::WriteFileAtomically(path, record.bytes()); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int WriteSamplePrograms(const std::string& directory) {
  for (int i = 0; i < formats::kProgramCount; ++i)
    if (platform::FileExists(directory + "/" + formats::ProgramFileName(i))) return 0;
  for (const Sample& sample : kSamples) {
    formats::WeighingProgram program;
    program.SetButtonText(sample.name);
    program.targetWeight = sample.target_g;
    program.programFlags = sample.flags;
    program.speedTolerance = 10;
    program.limitTolerance = 25;
    program.bucketDischargeTime = 500;
    program.beltSpeed = 60;
    program.vibratorRunOnTime = 300;
    program.bufferDischargeTime = 400;
    program.formatVersion = formats::kProgramFormatVersion;
    program.maxBucketWeight = 2500;
    program.nominalBucketCount = 5;
    program.dischargeBeltSpeed = 50;
    const std::string path = directory + "/" + formats::ProgramFileName(sample.file_number);
    const auto raw = formats::EncodeProgram(program);
    if (std::string error = platform::WriteFileAtomically(path, raw); !error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  if (int result = WriteSamplePrograms(directory); result != 0) return result;
  return StartInDutch(directory);
}
