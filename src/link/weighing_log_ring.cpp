#include "link/weighing_log_ring.h"

#include "formats/byte_order.h"

namespace weighing_log {

RecordStamp StampOf(std::span<const uint8_t> record) {
  RecordStamp stamp;
  if (record.size() < kDataOffset) return stamp;
  stamp.kind = record[kKindOffset];
  stamp.time_s = bytes::read_i32_le(record.data() + kTimeOffset);
  return stamp;
}

int16_t NextSlotAfterStop(int16_t saved_slot, RecordStamp at_slot, RecordStamp before_slot) {
  const int16_t slot = RingSlot(saved_slot);
  if (at_slot.kind != kKindWeighing) return slot;
  // A ring that has gone round holds its oldest record at the next slot,
  // older than the newest one just before it; anything else there was
  // written after the save file was.
  if (before_slot.kind != kKindWeighing || at_slot.time_s >= before_slot.time_s) return SlotAfter(slot);
  return slot;
}

}  // namespace weighing_log
