/*
 * Checks the weighing log and save file a killed run left, by their structure rather than their
 * bytes. OldRing builds the log each run starts from. CheckRing rebuilds that log for the run's
 * starting slot and walks the new weighings forward from that slot with IsNewWeighing. It then
 * allows at most one slot caught mid-write, and requires every other slot, and every save-file
 * byte except the slot word, to be unchanged. CheckMadeLog checks a log that a start created from
 * nothing.
 */
#include "kill_loop/log_check.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace kill_loop {
namespace {

constexpr const char* kLog = "LOGGING.vxw";
constexpr const char* kSave = "vxwork/save.vxw";
// Each record is a flag byte, a little-endian 32-bit time at bytes 1 to 4, then 64 bytes of
// weighing data.
constexpr std::size_t kRecordSize = 69;
constexpr int kRecords = 1000;
// 1000 records of 69 bytes make 69,000 bytes; the ring uses slots 0 to kLogRingSlots-1, and the
// last slot lies outside it.
constexpr std::size_t kLogSize = kRecordSize * kRecords;
// The save file holds the next log slot as a signed 16-bit little-endian word at bytes 33 and 34.
constexpr std::size_t kSlotOffsetInSave = 33;

int32_t Le32(const unsigned char* p) {
  // The top byte is cast to unsigned before its shift, so a byte of 0x80 or more does not shift
  // into the sign of an int.
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
int Be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
uint32_t Be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

const unsigned char* RecordAt(const Bytes& log, int slot) {
  return log.data() + static_cast<std::size_t>(slot) * kRecordSize;
}

bool SameRecord(const Bytes& a, const Bytes& b, int slot) {
  const unsigned char* x = RecordAt(a, slot);
  const unsigned char* y = RecordAt(b, slot);
  return std::equal(x, x + kRecordSize, y);
}

// A weighing the unit reported during the run: its time lies in the run,
// and the pack weight is the set weight and the over-weight together, as
// the unit's page 2 has it.
bool IsNewWeighing(const unsigned char* record, int64_t started_s, int64_t now_s, uint32_t& total) {
  // The data holds a big-endian running total at bytes 0 to 3, then pack, set and signed
  // over-weight words at 6, 8 and 10.
  const unsigned char* data = record + 5;
  const int pack = Be16(data + 6);
  const int set = Be16(data + 8);
  const int over = static_cast<int16_t>(Be16(data + 10));
  const int32_t time_s = Le32(record + 1);
  // Accepts only a record flagged 1 whose time lies in the run, with one second of slack either
  // side, and whose pack weight adds up: set 1000 with over 50 needs pack 1050, and with over -20
  // needs pack 980.
  if (record[0] != 1 || time_s < started_s - 1 || time_s > now_s + 1 || pack != set + over) return false;
  // The total may not fall from one record to the next; total carries the last accepted value
  // between calls, and a rejected record leaves it unchanged.
  if (Be32(data) < total) return false;
  total = Be32(data);
  return true;
}

bool CrossesPage(int slot) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t offset = static_cast<std::size_t>(slot) * kRecordSize;
  // True when the record's first and last byte lie on different pages: with 4096-byte pages, slot
  // 59 runs from byte 4071 to 4139 and crosses.
  return offset / page != (offset + kRecordSize - 1) / page;
}

int SavedSlot(const Bytes& save) {
  return static_cast<int16_t>(save[kSlotOffsetInSave] | (save[kSlotOffsetInSave + 1] << 8));
}

}  // namespace

Bytes OldRing(int next_slot) {
  Bytes log(kLogSize, 0);
  for (int slot = 0; slot < kRecords; ++slot) {
    unsigned char* record = log.data() + static_cast<std::size_t>(slot) * kRecordSize;
    // The slot past the ring stays a filler: flag 0, the base time and zero data.
    const bool in_ring = slot < kLogRingSlots;
    record[0] = in_ring ? 1 : 0;
    // The oldest at the next slot, the newest just before it.
    const auto time_s =
        static_cast<uint32_t>(1'000'000 + (in_ring ? (slot - next_slot + kLogRingSlots) % kLogRingSlots : 0));
    // The time is stored little-endian; with next_slot 10, slot 10 gets 1,000,000 and slot 9 gets
    // 1,000,998.
    for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<unsigned char>(time_s >> (8 * i));
    // The data differs from slot to slot, so an untouched slot matches only its own old record.
    for (std::size_t i = 5; i < kRecordSize && in_ring; ++i) record[i] = static_cast<unsigned char>(slot * 7 + i);
  }
  return log;
}

RingCheck CheckRing(int old_next_slot, const Bytes& old_save, const Snapshot& now, int64_t started_s) {
  RingCheck check;
  // Rebuilds the starting log, since OldRing gives the same bytes for the same slot.
  const Bytes old_log = OldRing(old_next_slot);
  const Bytes* log = now.Find(kLog);
  const Bytes* save = now.Find(kSave);
  // A missing or wrongly sized log ends the check at once, with no outcome for the save file.
  if (log == nullptr || log->size() != kLogSize) {
    check.outcomes.push_back({kLog, "not a whole log: " + std::to_string(log ? log->size() : 0) + " bytes", true});
    return check;
  }
  const int64_t now_s = std::time(nullptr);
  // The new weighings from the saved slot on, then at most one slot caught
  // in its write, then the old ring untouched.
  uint32_t total = 0;
  int slot = old_next_slot;
  int looked_at = 0;
  // looked_at stops the walk after one full turn, when every ring slot held a new weighing.
  while (looked_at < kLogRingSlots && !SameRecord(*log, old_log, slot) &&
         IsNewWeighing(RecordAt(*log, slot), started_s, now_s, total)) {
    ++check.records_written;
    slot = (slot + 1) % kLogRingSlots;
    ++looked_at;
  }
  std::string kind = "whole";
  // The slot that stopped the walk must still hold its old record, or be flagged 0 at a slot that
  // crosses a page; anything else fails.
  if (looked_at < kLogRingSlots && !SameRecord(*log, old_log, slot)) {
    if (RecordAt(*log, slot)[0] == 0 && CrossesPage(slot)) {
      kind = "slot being written marked a filler";
    } else {
      check.outcomes.push_back(
          {kLog, "slot " + std::to_string(slot) + " holds neither its old record nor a new weighing", true});
      return check;
    }
  }
  for (int other = 0; other < kRecords; ++other) {
    // The walked slots plus the one after them count as written: from slot 997 with 3 records,
    // these are slots 997, 998, 0 and 1. Slot 999 is never in the ring, so it must stay as it was.
    const bool written =
        ((other - old_next_slot + kLogRingSlots) % kLogRingSlots) < check.records_written + 1 && other < kLogRingSlots;
    if (!written && !SameRecord(*log, old_log, other)) {
      check.outcomes.push_back({kLog, "an older record changed: slot " + std::to_string(other), true});
      return check;
    }
  }
  check.outcomes.push_back({kLog, kind, false});

  if (save == nullptr || save->size() != old_save.size()) {
    check.outcomes.push_back({kSave, "not a whole save file", true});
    return check;
  }
  // Puts back the old slot word, so that any other change to the save file shows as a difference.
  Bytes without_slot = *save;
  without_slot[kSlotOffsetInSave] = old_save[kSlotOffsetInSave];
  without_slot[kSlotOffsetInSave + 1] = old_save[kSlotOffsetInSave + 1];
  const int saved = SavedSlot(*save);
  // The slot after the last new weighing: from 5 with 3 records it is 8. A saved 7 passes as one
  // behind, but only if at least one record was written.
  const int next = (old_next_slot + check.records_written) % kLogRingSlots;
  if (without_slot != old_save) {
    check.outcomes.push_back({kSave, "changed beyond its log slot", true});
  } else if (saved == next) {
    check.outcomes.push_back({kSave, "slot up to date", false});
  } else if (check.records_written > 0 && saved == (next + kLogRingSlots - 1) % kLogRingSlots) {
    check.save_behind = true;
    check.outcomes.push_back({kSave, "slot one record behind", false});
  } else {
    check.outcomes.push_back({kSave,
                              "slot " + std::to_string(saved) + " after " + std::to_string(check.records_written) +
                                  " records from " + std::to_string(old_next_slot),
                              true});
  }
  return check;
}

Outcome CheckMadeLog(const Snapshot& now) {
  const Bytes* log = now.Find(kLog);
  // A log not yet made is accepted.
  if (log == nullptr) return {kLog, "absent old", false};
  if (log->size() != kLogSize) return {kLog, "a log of " + std::to_string(log->size()) + " bytes", true};
  for (int slot = 0; slot < kRecords; ++slot) {
    const unsigned char* record = RecordAt(*log, slot);
    // A filler has flag 0, the same time as slot 0 and zero data; slot 0 compares its time with
    // itself.
    const bool filler = record[0] == 0 && Le32(record + 1) == Le32(log->data() + 1) &&
                        std::all_of(record + 5, record + kRecordSize, [](unsigned char b) { return b == 0; });
    if (!filler) return {kLog, "record " + std::to_string(slot) + " is not the filler", true};
  }
  return {kLog, "new", false};
}

}  // namespace kill_loop
