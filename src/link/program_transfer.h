// The running program and its machine data. The weighing unit does not store
// the operator's programs: it asks for the running one whenever it needs it,
// and the console sends it as a 128-byte program block followed by the
// program's machine data (128 bytes the unit keeps for the program, fetched
// back after every 26 or more packs and kept in PRG_nn.MC beside the program).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/link_transfer.h"
#include "link/live_values.h"
#include "link/program_delivery.h"
#include "formats/weighing_program.h"

namespace unit_link {

using DataBlock = std::array<uint8_t, 128>;

// The program block for the unit (big-endian words). Older programs get the
// machine's nominal bucket count and belt speed 10; before format 0x0411 the
// discharge-belt flag of the machine is set in the program itself first.
DataBlock BuildProgramBlock(formats::WeighingProgram& program, int16_t nominal_bucket_count,
                            bool discharge_belts);

// "PRG_05.USR" -> "PRG_05.MC" (everything from the first '.').
std::string MachineDataFileName(const std::string& program_file);

// The machine data kept for a program: the first 128 bytes of its .MC file,
// the rest zero when the file is shorter; nullopt when there is no file.
std::optional<DataBlock> ReadMachineDataFile(const std::string& program_file);

class ProgramSender {
 public:
  explicit ProgramSender(LinkTransfer& transfer) : transfer_(transfer) {}
  ProgramSender(const ProgramSender&) = delete;
  ProgramSender& operator=(const ProgramSender&) = delete;

  // Sends the program named in the save record, then its machine data (or
  // command 13 (9, 1) when it has none), and tells how far it got. Once the
  // program file has been read, `live` says which program went, and its
  // presenters are told.
  ProgramTransfer SendProgram(LiveValues& live);

  // Fetches the unit's machine data for the running program into its .MC
  // file. keep: an existing file is not replaced. 1 when data were received
  // and written. With FlashOnly this happens at most every ten minutes.
  int16_t FetchMachineData(int16_t keep);

 private:
  void CopyIntoTransmitBlock(const DataBlock& data);

  LinkTransfer& transfer_;
  int64_t fetch_timer_s_ = 0;
  DataBlock machine_data_{};
};

}  // namespace unit_link
