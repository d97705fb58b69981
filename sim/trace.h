// The trace file: one line per event on the line, written and flushed at
// once so that a test can read it while the unit runs.
//   RX 31 01 00 00 00 00 32     a frame received (all its bytes)
//   TX 32 03 00 00 ...          bytes sent as one reply (all of them)
//   SKIP 78                     bytes skipped between frames (one run a line)
//   FAULT drop                  a fault put into the next reply (drop, corrupt,
//                               short, noise, garbage); a dropped reply has no TX
//   CONTROL production off      a control line that was carried out
//   MACHINE-WORDS 0=0 1=10 ...  what a control line reported (after its CONTROL)
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "fault_injection.h"

namespace sim {

// "TAG 0A 1B ..." - upper-case hex, one space between bytes.
std::string format_trace_line(std::string_view tag, std::span<const uint8_t> bytes);

class TraceWriter {
 public:
  TraceWriter() = default;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter();

  // Creates or truncates the file; false when it cannot be opened.
  bool open(const std::string& path);

  void received(std::span<const uint8_t> frame);
  void sent(std::span<const uint8_t> bytes);
  void skipped(std::span<const uint8_t> bytes);
  void fault(FaultKind kind);
  void control(std::string_view line);
  // A line a control command reports, written as it is.
  void report(std::string_view line);

 private:
  void write_line(const std::string& line);

  std::FILE* file_ = nullptr;
};

}  // namespace sim
