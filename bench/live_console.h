// A console in live production for the benchmarks that watch it: a program
// and the save file that has the console start it again, the unit's trace
// counted for exchanges, and the console's resident memory and open files
// read from /proc.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>

#include <cstdio>

#include "bench_support.h"
#include "formats/console_files.h"
#include "formats/weighing_program.h"
#include "platform/files.h"

namespace bench {

// A program in the console's directory, and the save file that has the
// console start it again, as after a restart beside a running machine.
inline bool PrepareRunningProgram(const std::string& vxwork) {
  std::filesystem::create_directories(vxwork);
  formats::WeighingProgram program;
  program.SetButtonText("Appels");
  program.targetWeight = 2500;
  program.speedTolerance = 10;
  program.limitTolerance = 25;
  program.bucketDischargeTime = 500;
  program.beltSpeed = 60;
  program.formatVersion = formats::kProgramFormatVersion;
  program.maxBucketWeight = 2500;
  program.nominalBucketCount = 5;
  formats::SaveRecord save;
  save.SetProgramFileName(formats::ProgramFileName(0));
  save.SetProgramSelected(true);
  return platform::WriteFileAtomically(vxwork + "/" + formats::ProgramFileName(0), formats::EncodeProgram(program))
             .empty() &&
         platform::WriteFileAtomically(vxwork + "/save.vxw", save.bytes()).empty();
}

// The simulated unit at the real line's pace, its link at `work`/ttyUNIT
// and its trace in `work`/trace.txt; -1 (after the reason) when it did not
// start.
inline pid_t StartPacedUnit(const std::string& work) {
  const std::string output = work + "/sim-output.txt";
  const pid_t simulator = Start(
      {ZELO_SIM_BINARY, "--link", work + "/ttyUNIT", "--baud-pace", "--trace", work + "/trace.txt"}, {}, output);
  if (WaitForReady(output, simulator)) return simulator;
  std::fprintf(stderr, "the simulator did not start:\n%s", ReadText(output).c_str());
  kill(simulator, SIGTERM);
  return -1;
}

// Frames the unit has received so far (its trace, one line each).
inline long ExchangesSoFar(const std::string& trace) {
  std::ifstream in(trace);
  long frames = 0;
  for (std::string line; std::getline(in, line);) frames += line.rfind("RX 31", 0) == 0;
  return frames;
}

// The process's resident memory in KiB (VmRSS); 0 when it cannot be read.
inline long ResidentKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The process's open file descriptors.
inline int OpenDescriptors(pid_t pid) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && entry != end; entry.increment(error))
    ++count;
  return count;
}

}  // namespace bench
