// A weighing program's file (PRG_nn.USR, 117 bytes when whole) and its
// machine data file (PRG_nn.MC), as a backup from another PC may bring them:
// the start-up repair of a short program, the program restored as the
// running one, its button drawn on the main screen, opened into the edit
// form and stored from it again, its block for the unit built, and its
// machine data read as they are sent.
//
// The input: a byte of settings (bit 0 pounds, bit 1 discharge belts, bit 2
// '.' as the decimal separator, bit 3 no .MC file), the program's slot
// (0..89), the length of the program file, the program file, then the .MC
// file.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "formats/console_files.h"
#include "fuzz_support.h"
#include "link/program_transfer.h"
#include "screens/main_screen.h"
#include "screens/program_edit_screen.h"
#include "formats/weighing_program.h"
#include "formats/machine_config.h"
#include "ui/key_codes.h"
#include "ui/render.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  fuzz_support::InputReader input(data, size);
  const uint8_t settings = input.Byte();
  const int number = input.Byte() % formats::kProgramCount;
  const auto program_file = input.Bytes(input.Byte());
  const auto machine_data_file = input.Rest();

  const std::string name = formats::ProgramFileName(number);
  const std::string machine_data_name = unit_link::MachineDataFileName(name);
  fuzz_support::WriteWholeFile(name, program_file);
  if ((settings & 8) == 0) fuzz_support::WriteWholeFile(machine_data_name, machine_data_file);

  formats::machine_config = formats::MachineConfig{};
  formats::machine_config.Lbs = settings & 1;
  formats::machine_config.FAfvoer = (settings >> 1) & 1;
  ui::SetDecimalSeparator((settings & 4) != 0 ? '.' : ',');
  formats::save_record.SetProgramFileName(name);
  formats::save_record.SetProgramSelected(true);

  fuzz_support::RunUntilErrorStop([&] {
    formats::CheckProgramFiles();
    screens::RestoreRunningProgram();
    ui::RedrawTable(screens::MainScreenTable());
    const auto key = static_cast<int16_t>(ui::KEY_ALT_1 + number % 10);
    const auto page = static_cast<int16_t>(number / 10);
    screens::LoadProgramIntoForm(key, page);
    screens::SaveFormToProgram(key, page);
    if (auto program = formats::ReadProgramFile(number)) {
      const auto& config = formats::machine_config;
      unit_link::BuildProgramBlock(*program, config.BNominaal, config.FAfvoer != 0);
    }
    unit_link::ReadMachineDataFile(name);
  });
  std::remove(name.c_str());
  std::remove(machine_data_name.c_str());
  return 0;
}
