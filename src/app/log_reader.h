// Reading the weighing log back for zelo-log: the records of LOGGING.vxw in
// ring order, oldest first, and every sign of damage with the offset where
// it lies. The console itself never reads the log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/weighing_log_ring.h"

namespace log_reader {

struct LogRow {
  int slot = 0;
  int32_t time_s = 0;
  uint8_t kind = 0;
  std::array<uint8_t, weighing_log::kDataSize> data{};
};

struct LogProblem {
  int64_t offset = -1;  // in the log file; -1 for a problem of the save file
  std::string text;
};

struct LogReading {
  std::vector<LogRow> rows;  // weighings in ring order, oldest first
  std::vector<LogProblem> problems;
};

// The log file's bytes and the slot of the next record from the save file
// (nullopt when there is no usable save file).
LogReading ReadLog(std::span<const uint8_t> file, std::optional<int16_t> saved_slot);

// CSV: the slot, the local time, the kind, the 64 bytes in hex, and the
// fields of the weighing unit's extract (big-endian): the total count, the
// lane, the accumulation flag, the pack and set weights, the over-weight,
// the buckets of the combination, the unit's time and each bucket's part.
std::string CsvHeader();
std::string CsvLine(const LogRow& row, const std::string& local_time);

}  // namespace log_reader
