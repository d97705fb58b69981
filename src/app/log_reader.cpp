/*
 * Walks the weighing log's ring from its oldest slot and keeps the weighing records as rows. It
 * reports each sign of damage as a problem with its offset: a short or long file, a bad saved
 * slot, a record of unknown kind, and a non-filler record after the ring. ReadLog never fails;
 * whatever cannot be read is skipped and listed among the problems. The CSV functions decode each
 * row's data bytes into the unit's extract fields, read big-endian at fixed offsets.
 */
#include "app/log_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "formats/byte_order.h"

namespace log_reader {
namespace {

namespace wl = weighing_log;

// The weighing unit's extract on status page 2, offsets in its 64 bytes.
constexpr std::size_t kTotal = 0;
constexpr std::size_t kLane = 4;
constexpr std::size_t kAccumulation = 5;
constexpr std::size_t kPackWeight = 6;
constexpr std::size_t kSetWeight = 8;
constexpr std::size_t kOverweight = 10;
constexpr std::size_t kCombination = 12;
constexpr std::size_t kUnitTime = 14;
constexpr std::size_t kBucketParts = 18;
// Sixteen two-byte parts from offset 18 end at offset 50.
constexpr int kBuckets = 16;

// Bit 0 is bucket 1. For example, 0x000D (bits 0, 2 and 3) gives "1+3+4"; no bit set gives an
// empty field.
std::string Combination(uint16_t bits) {
  std::string buckets;
  for (int bucket = 0; bucket < kBuckets; ++bucket)
    if ((bits >> bucket) & 1u) buckets += (buckets.empty() ? "" : "+") + std::to_string(bucket + 1);
  return buckets;
}

// A short file reports its count of whole records and, if it ends inside a record, that record's
// start, at the file's end offset. A long file reports its extra bytes at the offset where they
// begin.
void CheckSize(std::size_t size, std::vector<LogProblem>& problems) {
  if (size < wl::kFileSize) {
    const std::size_t whole = size / wl::kRecordSize;
    std::string text = "short file: " + std::to_string(size) + " bytes of " + std::to_string(wl::kFileSize) +
                       "; " + std::to_string(whole) + " whole records";
    if (size % wl::kRecordSize != 0) text += ", the record at offset " + std::to_string(whole * wl::kRecordSize) + " is cut off";
    problems.push_back({static_cast<int64_t>(size), text});
  } else if (size > wl::kFileSize) {
    problems.push_back({static_cast<int64_t>(wl::kFileSize),
                        std::to_string(size - wl::kFileSize) + " bytes after the " + std::to_string(wl::kRecordsInFile) +
                            " records"});
  }
}

}  // namespace

LogReading ReadLog(std::span<const uint8_t> file, std::optional<int16_t> saved_slot) {
  LogReading reading;
  CheckSize(file.size(), reading.problems);
  // Gives an empty span for a slot whose record does not lie whole in the file, so every use below
  // must allow for short files.
  auto record = [&file](int slot) -> std::span<const uint8_t> {
    const auto offset = static_cast<std::size_t>(wl::SlotOffset(static_cast<int16_t>(slot)));
    if (offset + wl::kRecordSize > file.size()) return {};
    return file.subspan(offset, wl::kRecordSize);
  };

  int16_t slot = 0;
  // Without a saved slot, or with one that the ring maps to a different slot, the walk starts from
  // slot 0 and says so.
  if (!saved_slot) {
    reading.problems.push_back({-1, "no slot from the save file: the ring is read from slot 0"});
  } else if (wl::RingSlot(*saved_slot) != *saved_slot) {
    reading.problems.push_back({-1, "the save file's slot " + std::to_string(*saved_slot) +
                                        " lies outside the ring: it is read from slot 0"});
  } else {
    slot = *saved_slot;
  }
  // The oldest record lies at the next slot to be written.
  const int16_t oldest = wl::NextSlotAfterStop(slot, wl::StampOf(record(slot)), wl::StampOf(record(wl::SlotBefore(slot))));

  for (int i = 0; i < wl::kRingSlots; ++i) {
    // Starting at the oldest slot, wraps past the ring's last slot to slot 0, so each of the
    // kRingSlots slots is visited once.
    const int s = (oldest + i) % wl::kRingSlots;
    const auto bytes = record(s);
    if (bytes.empty()) continue;  // beyond a short file's end: reported above
    const wl::RecordStamp stamp = wl::StampOf(bytes);
    // Fillers are skipped without a problem; any kind other than filler or weighing counts as
    // damage.
    if (stamp.kind == wl::kKindFiller) continue;
    if (stamp.kind != wl::kKindWeighing) {
      reading.problems.push_back({wl::SlotOffset(static_cast<int16_t>(s)),
                                  "damaged record in slot " + std::to_string(s) + ": kind " + std::to_string(stamp.kind)});
      continue;
    }
    LogRow row;
    row.slot = s;
    row.time_s = stamp.time_s;
    row.kind = stamp.kind;
    // Only the data part of the record is copied; time and kind come from the stamp.
    std::copy_n(bytes.begin() + wl::kDataOffset, wl::kDataSize, row.data.begin());
    reading.rows.push_back(row);
  }
  // The last record of the file is no slot of the ring; it keeps its filler.
  const auto outside = record(wl::kRingSlots);
  // The record just past the ring is checked only by its kind byte, and only when the file holds
  // it whole.
  if (!outside.empty() && outside[wl::kKindOffset] != wl::kKindFiller)
    reading.problems.push_back({wl::SlotOffset(wl::kRingSlots), "the record after the ring is not a filler: kind " +
                                                                     std::to_string(outside[wl::kKindOffset])});
  return reading;
}

std::string CsvHeader() {
  std::string header =
      "slot,time,kind,record,total,lane,accumulation,pack_weight,set_weight,overweight_g,combination,unit_time_ms";
  for (int bucket = 1; bucket <= kBuckets; ++bucket) header += ",bucket_" + std::to_string(bucket);
  return header;
}

// Each line carries the raw data in hex ahead of the decoded fields.
std::string CsvLine(const LogRow& row, const std::string& local_time) {
  const uint8_t* d = row.data.data();
  std::string hex;
  for (uint8_t byte : row.data) hex += fmt::format("{:02x}", byte);
  const uint8_t lane = d[kLane];
  std::string line = std::to_string(row.slot) + "," + local_time + "," + std::to_string(row.kind) + "," + hex;
  line += "," + std::to_string(bytes::read_u32_be(d + kTotal));
  // Lane 0 is written as A and 1 as B; any other value is written as its number.
  line += "," + (lane == 0 ? std::string("A") : lane == 1 ? std::string("B") : std::to_string(lane));
  // Only bit 0 of the accumulation byte is written.
  line += "," + std::to_string(d[kAccumulation] & 1);
  line += "," + std::to_string(bytes::read_u16_be(d + kPackWeight));
  line += "," + std::to_string(bytes::read_u16_be(d + kSetWeight));
  // The over-weight and the bucket parts are read as signed values; the other fields as unsigned.
  line += "," + std::to_string(bytes::read_i16_be(d + kOverweight));
  line += "," + Combination(bytes::read_u16_be(d + kCombination));
  line += "," + std::to_string(bytes::read_u32_be(d + kUnitTime));
  for (int bucket = 0; bucket < kBuckets; ++bucket)
    line += "," + std::to_string(bytes::read_i16_be(d + kBucketParts + 2 * static_cast<std::size_t>(bucket)));
  return line;
}

}  // namespace log_reader
