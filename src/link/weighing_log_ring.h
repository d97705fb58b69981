// The weighing log's ring: c:\LOGGING.vxw holds 1000 records of 69 bytes,
// of which the first 999 form the ring (the last keeps the filler written
// when the file was made). The slot of the next record lives in the save
// file. Pure rules, shared by the console and the log reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace weighing_log {

// On drive C: $ZELO_ROOT/LOGGING.vxw.
constexpr const char* kLogFile = "c:\\LOGGING.vxw";

constexpr std::size_t kRecordSize = 69;
constexpr int kRecordsInFile = 1000;
constexpr int kRingSlots = 999;
constexpr std::size_t kFileSize = kRecordSize * kRecordsInFile;

// A record: the kind, the calendar time in seconds (signed 32-bit
// little-endian), and 64 bytes of page 2 of the unit's status as it came.
constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kTimeOffset = 1;
constexpr std::size_t kDataOffset = 5;
constexpr std::size_t kDataSize = 64;
constexpr uint8_t kKindFiller = 0;
constexpr uint8_t kKindWeighing = 1;

// A slot outside the ring (a damaged save file) starts the ring again at 0,
// so that the file never grows past its 1000 records.
inline int16_t RingSlot(int16_t slot) { return (slot >= 0 && slot < kRingSlots) ? slot : 0; }
inline int64_t SlotOffset(int16_t slot) { return static_cast<int64_t>(slot) * static_cast<int64_t>(kRecordSize); }
inline int16_t SlotAfter(int16_t slot) { return RingSlot(static_cast<int16_t>(RingSlot(slot) + 1)); }
inline int16_t SlotBefore(int16_t slot) {
  return static_cast<int16_t>(RingSlot(slot) == 0 ? kRingSlots - 1 : RingSlot(slot) - 1);
}

// What a record tells about itself: enough to order the ring.
struct RecordStamp {
  uint8_t kind = kKindFiller;
  int32_t time_s = 0;
};
RecordStamp StampOf(std::span<const uint8_t> record);

// The slot of the next record, given the one the save file holds and the
// records at that slot and just before it. A record is written before its
// slot reaches the save file (one poll turn later); a console stopped in
// between leaves a weighing at the saved slot that is newer than the one
// before it, and the ring goes on after it instead of writing over it.
int16_t NextSlotAfterStop(int16_t saved_slot, RecordStamp at_slot, RecordStamp before_slot);

}  // namespace weighing_log
