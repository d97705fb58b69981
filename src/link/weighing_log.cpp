#include "link/weighing_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "platform/error_stop.h"
#include "formats/switches.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/weighing_log_ring.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "formats/machine_config.h"

namespace unit_link {
namespace {

// The record being built; it keeps its contents between weighings.
std::array<uint8_t, weighing_log::kRecordSize> log_record{};
// The slot the record above was last written to: a flush writes it there.
int16_t record_slot = 0;
platform::UpdateFile log_file;
// A record was written that the disk has not been told to keep yet.
bool flush_due = false;

std::string LogPath() { return platform::HostPath(weighing_log::kLogFile); }

void StampRecord(uint8_t kind) {
  log_record[weighing_log::kKindOffset] = kind;
  bytes::write_u32_le(log_record.data() + weighing_log::kTimeOffset,
                      static_cast<uint32_t>(static_cast<int32_t>(platform::CalendarSeconds())));
}

[[noreturn]] void MakeLogFile() {
  StampRecord(weighing_log::kKindFiller);
  std::fputs("/nCreating Logging file .....", stdout);
  std::fflush(stdout);
  formats::save_record.SetLogSlot(0);
  formats::WriteSaveFile();
  // Made whole beside its final name, so that a start that finds the file
  // always finds all 1000 records.
  platform::ReplacingFile file;
  if (!file.Create(LogPath()).empty()) platform::ErrorStop("Cannot make Logging file");
  std::vector<uint8_t> contents;
  contents.reserve(weighing_log::kFileSize);
  for (int i = 0; i < weighing_log::kRecordsInFile; ++i) contents.insert(contents.end(), log_record.begin(), log_record.end());
  if (!file.Write(contents).empty() || !file.Commit().empty()) platform::ErrorStop("Error writing logfile");
  platform::ErrorStop("Made new Logging file  -Please restart-");
}

// A console stopped between writing a record and writing the save file
// left the record at the saved slot; the ring goes on after it.
void FollowUnsavedRecord() {
  const int16_t saved = formats::save_record.LogSlot();
  const int16_t slot = weighing_log::RingSlot(saved);
  const int16_t before = weighing_log::SlotBefore(slot);
  const auto at_slot = log_file.ReadAt(weighing_log::SlotOffset(slot), weighing_log::kRecordSize);
  const auto before_slot = log_file.ReadAt(weighing_log::SlotOffset(before), weighing_log::kRecordSize);
  const int16_t next =
      weighing_log::NextSlotAfterStop(slot, weighing_log::StampOf(at_slot), weighing_log::StampOf(before_slot));
  if (next != saved) {
    formats::save_record.SetLogSlot(next);
    formats::save_changed = 1;
  }
}

// Writes a new record over the one in the slot so that a console killed at
// any moment leaves the slot holding the old record, the new one, or a
// filler, never the start of one record and the end of another. The kernel
// puts a write into the file page by page and a kill stops it only between
// pages, so a record within one page goes in whole. One that crosses into
// the next page is marked a filler by the first of three writes (its first
// page part, kind 0), then gets its end and at last its kind.
bool WriteRecordInSlot(int16_t slot) {
  const auto offset = static_cast<std::size_t>(weighing_log::SlotOffset(slot));
  const std::size_t page = platform::PageSize();
  const std::size_t in_first_page = page - offset % page;
  const std::span<const uint8_t> record(log_record);
  if (in_first_page >= record.size())
    return log_file.Seek(static_cast<int64_t>(offset)) && log_file.Write(record);
  std::vector<uint8_t> marked(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(in_first_page));
  marked[weighing_log::kKindOffset] = weighing_log::kKindFiller;
  return log_file.Seek(static_cast<int64_t>(offset)) && log_file.Write(marked) &&
         log_file.Seek(static_cast<int64_t>(offset + in_first_page)) && log_file.Write(record.subspan(in_first_page)) &&
         log_file.Seek(static_cast<int64_t>(offset + weighing_log::kKindOffset)) &&
         log_file.Write(record.subspan(weighing_log::kKindOffset, 1));
}

}  // namespace

void OpenWeighingLog() {
  flush_due = false;  // nothing written through this opening yet
  if (!log_file.Open(LogPath())) {
    // Only a missing log is made anew; one that is there but cannot be
    // written is never replaced by an empty ring.
    if (platform::FileExists(LogPath()) || platform::IsDirectory(LogPath())) platform::ErrorStop("Cannot make Logging file");
    MakeLogFile();
  }
  FollowUnsavedRecord();
}

void WriteLogRecord() {
  if (!log_file.IsOpen()) return;  // McBakLog was switched on after start-up
  if (formats::machine_config.FlashOnly != 0 && formats::switches.LoggingSwitch == 0) return;
  StampRecord(weighing_log::kKindWeighing);
  const auto& block = StatusBlock();
  std::copy_n(block.begin() + protocol::status::kLogRecord, weighing_log::kDataSize,
              log_record.begin() + weighing_log::kDataOffset);
  const int16_t slot = weighing_log::RingSlot(formats::save_record.LogSlot());
  if (!log_file.Seek(weighing_log::SlotOffset(slot))) platform::ErrorStop("Cannot seek logfile");
  if (!WriteRecordInSlot(slot)) platform::ErrorStop("Error writing logfile");
  record_slot = slot;
  const int16_t next = weighing_log::SlotAfter(slot);
  const bool flash_only = formats::machine_config.FlashOnly != 0;
  // On flash memory the log is flushed only when the ring wraps.
  if (next == 0 && flash_only) flush_due = true;
  if (!flash_only) flush_due = true;
  formats::save_record.SetLogSlot(next);
  formats::save_changed = 1;
}

bool WeighingLogFlushDue() { return flush_due; }

void FlushWeighingLog() {
  flush_due = false;
  if (!log_file.IsOpen()) return;
  if (!log_file.Close()) platform::ErrorStop("Error closing logfile");
  if (!log_file.Open(LogPath())) platform::ErrorStop("Error reopening logfile");
  // The latest record once more, where it already lies: no other record of
  // the ring is touched, and bytes the same as those there cannot mix.
  if (!log_file.Seek(weighing_log::SlotOffset(record_slot)) || !log_file.Write(log_record) || !log_file.Sync())
    platform::ErrorStop("Error writing logfile");
}

void CloseWeighingLog() { log_file.Close(); }

}  // namespace unit_link
