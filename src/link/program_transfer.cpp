/*
 * Sends the operator's running program to the unit and fetches the unit's machine data back.
 * SendProgram reads the program file, builds the program block and puts it in the transfer's
 * transmit block. It announces the block with command 9, sends the machine data from the .MC file
 * after command 15, and sends command 13 (9, 1) when there is no .MC file. FetchMachineData asks
 * for the data with command 16, checks the reply and writes it to the .MC file. machine_data_
 * holds the last data sent or received.
 */
#include "link/program_transfer.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "link/link_transfer.h"
#include "link/status_poll.h"
#include "platform/files.h"
#include "formats/machine_config.h"

namespace unit_link {
namespace {

// Ten minutes: the flash-only fetch interval.
constexpr int64_t kFetchIntervalSeconds = 600;

void PutWord(DataBlock& block, std::size_t offset, uint16_t value) { bytes::write_u16_be(block.data() + offset, value); }

}  // namespace

void ProgramSender::CopyIntoTransmitBlock(const DataBlock& data) {
  // The data go behind the 4-byte frame header, so the block frame sent next carries them.
  std::copy(data.begin(), data.end(), transfer_.TransmitBlock().begin() + protocol::kBlockDataOffset);
}

DataBlock BuildProgramBlock(formats::WeighingProgram& program, int16_t nominal_bucket_count,
                            bool discharge_belts) {
  DataBlock block{};
  // The program's format decides which fields it carries itself. Example: version 0x0405 uses its
  // own bucket count but gets belt speed 10, and takes the machine's discharge-belt flag into
  // programFlags.
  const bool new_bucket_count = program.formatVersion >= 0x0400;
  const bool new_belts = program.formatVersion >= 0x0411;
  // The program is changed in place, so the caller's copy keeps the flag.
  if (!new_belts && discharge_belts) program.programFlags |= formats::kFlagDischargeBelts;
  PutWord(block, 0, program.targetWeight);
  PutWord(block, 2, program.speedTolerance);
  PutWord(block, 4, new_bucket_count ? program.nominalBucketCount : static_cast<uint16_t>(nominal_bucket_count));
  PutWord(block, 6, program.extraTime1);
  PutWord(block, 8, new_belts ? program.dischargeBeltSpeed : 10);
  PutWord(block, 14, program.extraTime2);
  PutWord(block, 16, program.bucketDischargeTime);
  PutWord(block, 28, program.bufferDischargeTime);
  PutWord(block, 30, program.bufferDischargeTime);
  for (std::size_t i = 0; i < 4; ++i) PutWord(block, 32 + 2 * i, program.reservedWords[i]);
  PutWord(block, 42, program.maxBucketWeight);
  PutWord(block, 44, program.reservedWords[4]);
  PutWord(block, 46, program.reservedWords[5]);
  PutWord(block, 50, program.limitTolerance);
  PutWord(block, 56, program.vibratorRunOnTime);
  PutWord(block, 58, program.programFlags);
  PutWord(block, 78, program.beltSpeed);
  // Only buffering value 1 sends 0xFFFF. Words not written above, such as bytes 10 to 13 and 60 to
  // 77, stay zero.
  PutWord(block, 80, program.buffering == 1 ? 0xFFFF : 0);
  return block;
}

std::string MachineDataFileName(const std::string& program_file) {
  // When there is no '.', find returns npos and the whole name is kept: "PRG_05" becomes
  // "PRG_05.MC".
  return program_file.substr(0, program_file.find('.')) + ".MC";
}

std::optional<DataBlock> ReadMachineDataFile(const std::string& program_file) {
  // The read is limited to one data block's size, 128 bytes.
  const auto contents = platform::ReadFileBytes(MachineDataFileName(program_file), DataBlock{}.size());
  if (!contents) return std::nullopt;
  DataBlock data{};
  std::copy(contents->begin(), contents->end(), data.begin());
  return data;
}

ProgramTransfer ProgramSender::SendProgram(LiveValues& live) {
  const std::string file = formats::save_record.ProgramFileName();
  const int number = formats::ProgramFileNumber(file);
  auto program = formats::ReadProgramFile(number);
  if (!program) return ProgramTransfer::NoProgramFile;
  // current_program is set before the block is built, so the discharge-belt flag that
  // BuildProgramBlock may add stays in it.
  formats::current_program = *program;

  live.program_sent.Set(number);
  live.program_target.Set(program->targetWeight);
  live.program_accumulation.Set(program->IsAccumulation());
  PresentLiveValues(live, LiveChange::ProgramSent);

  const auto& config = formats::machine_config;
  CopyIntoTransmitBlock(BuildProgramBlock(formats::current_program, config.BNominaal, config.FAfvoer != 0));
  // A result of 0 means command 9 was not acknowledged, so no block went and the transfer counts
  // as not announced.
  if (transfer_.SendCommandWithRetry(protocol::kCmdProgramFollows, 0, 0, 0, 2) == 0) return ProgramTransfer::NotAnnounced;
  transfer_.SendBlockFrame(protocol::kBlockMachineData, 0);

  if (auto data = ReadMachineDataFile(file)) {
    transfer_.WaitForBlockReply();  // the unit's status answer to the block, not the next command's
    // machine_data_ is replaced by the file's contents, and these are what go behind command 15.
    machine_data_ = *data;
    CopyIntoTransmitBlock(machine_data_);
    if (transfer_.SendCommandWithRetry(protocol::kCmdMachineDataFollows, 0, 0, 0, 2) == 0)
      return ProgramTransfer::MachineDataNotAnnounced;
    transfer_.SendBlockFrame(protocol::kBlockMachineData, 0);
  } else {
    transfer_.WaitForBlockReply();  // the unit's status answer to the block, not the next command's
    // The outcome of this command is not checked; the transfer still counts as Sent.
    transfer_.SendCommandWithRetry(protocol::kCmdSet, 9, 1, 0, 2);
  }
  return ProgramTransfer::Sent;
}

int16_t ProgramSender::FetchMachineData(int16_t keep) {
  if (formats::machine_config.FlashOnly != 0) {
    // The unit keeps its machine data in flash memory, which wears: fetch at
    // most once every ten minutes, and not in the first ten.
    const int64_t now = transfer_.serial().port().CalendarMs() / 1000;
    // The first call only arms the timer. Example: a call at now = 1000 sets 1600, calls before
    // 1600 return 0, and at 1600 the fetch goes ahead and the timer is set to 2200.
    if (fetch_timer_s_ == 0) {
      fetch_timer_s_ = now + kFetchIntervalSeconds;
      return 0;
    }
    if (now < fetch_timer_s_) return 0;
    fetch_timer_s_ = now + kFetchIntervalSeconds;
  }
  if (!formats::save_record.ProgramSelected()) return 0;
  const std::string file = MachineDataFileName(formats::save_record.ProgramFileName());
  // When keep is nonzero, an existing file is left as it is and no command goes out.
  if (keep != 0 && platform::FileExists(file)) return 0;
  if (transfer_.SendCommandWithRetry(protocol::kCmdReadMachineData, 0, 0, 0, 2) == 0) return 0;
  if (!transfer_.WaitForBlockReply()) return 0;
  const uint8_t* reply = transfer_.serial().ReceiveBuffer();
  // The reply must pass its checksum, start with '2', be of type 1 and have a zero low byte of its
  // block number; anything else is dropped.
  if (!transfer_.ReplyChecksumOk() || reply[0] != protocol::kBlockStart || reply[1] != protocol::kBlockMachineData ||
      reply[3] != 0)
    return 0;
  transfer_.AnswerTakenUp();
  std::copy_n(reply + protocol::kBlockDataOffset, machine_data_.size(), machine_data_.begin());
  // The result is 1 only when the atomic write reports no error text.
  return platform::WriteFileAtomically(file, machine_data_).empty() ? 1 : 0;
}

}  // namespace unit_link
