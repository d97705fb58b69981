// c:\vxwork\save.vxw as an older console or a restored backup may have left
// it: read at start-up, and everything the console does with what it holds
// run once: the language it names loaded (or the first of the directory
// chosen), the program it names restored as the running one and drawn, the
// weighing log opened at its slot and a weighing written there, and the
// file written back. The bytes the console does not use must come back as
// they were.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "fuzz_support.h"
#include "link/weighing_log.h"
#include "platform/files.h"
#include "screens/main_screen.h"
#include "formats/weighing_program.h"
#include "service/languages.h"
#include "formats/machine_config.h"
#include "service/message_file.h"
#include "ui/message_texts.h"
#include "ui/render.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Bytes 20..34: the language's name and the log's slot, which the run may
// change. Everything else is written back as it was read.
bool UsedByTheRun(std::size_t offset) { return offset >= 20 && offset < 35; }

void CheckWrittenBack(std::span<const uint8_t> read) {
  const auto written = platform::ReadFileBytes(platform::HostPath(formats::kSaveFile), 2 * formats::SaveRecord::kSize);
  Check(written && written->size() == formats::SaveRecord::kSize);
  for (std::size_t i = 0; i < formats::SaveRecord::kSize; ++i)
    if (!UsedByTheRun(i)) Check((*written)[i] == read[i]);
}

// Drive C as a console that has run a while leaves it: a program, a message
// file of the console's own and the weighing log.
void MakeDriveC() {
  fuzz_support::InWorkingDirectory in_vxwork;
  formats::WeighingProgram program;
  program.SetButtonText("Appels");
  program.targetWeight = 2500;
  program.formatVersion = formats::kProgramFormatVersion;
  formats::WriteProgramFile(0, program);
  std::error_code ignored;
  std::filesystem::copy_file(ZELO_FUZZ_CORPUS_DIR "/message_file/ZELO_NL.MSG", "ZELO_NL.MSG", ignored);
  // The first opening makes the log and stops, asking for a restart.
  fuzz_support::RunUntilErrorStop(unit_link::OpenWeighingLog);
  unit_link::CloseWeighingLog();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  MakeDriveC();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  const std::span<const uint8_t> contents(data, size);
  fuzz_support::WriteWholeFile("save.vxw", contents);
  formats::save_record = formats::SaveRecord{};
  formats::save_changed = 0;
  formats::machine_config = formats::MachineConfig{};
  formats::machine_config.McBakLog = 1;
  formats::machine_config.FlashOnly = 0;
  formats::switches.LoggingSwitch = 1;
  formats::switches.DisplayReady = 0;

  fuzz_support::RunUntilErrorStop([&] {
    formats::ReadSaveFile();
    ui::PrepareMessageTable();
    service::ChooseStartupLanguage();
    screens::RestoreRunningProgram();
    ui::RedrawTable(screens::MainScreenTable());
    unit_link::OpenWeighingLog();
    unit_link::WriteLogRecord();
    unit_link::FlushWeighingLog();
    formats::WriteSaveFile();
    CheckWrittenBack(contents);
  });
  unit_link::CloseWeighingLog();
  service::CloseMessageFile();
  return 0;
}
