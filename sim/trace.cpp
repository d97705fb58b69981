/*
 * Turns line events into text lines, a tag plus hex bytes, and writes them to the one open trace
 * file.
 */
#include "trace.h"

namespace sim {

std::string format_trace_line(std::string_view tag, std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line(tag);
  // Three characters per byte, a space and two hex digits: 0x3A becomes " 3A".
  line.reserve(tag.size() + 3 * bytes.size());
  for (const uint8_t byte : bytes) {
    line += ' ';
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  return line;
}

TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TraceWriter::open(const std::string& path) {
  // Reopening closes the earlier file first; if the new one fails, file_ stays null.
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void TraceWriter::received(std::span<const uint8_t> frame) { write_line(format_trace_line("RX", frame)); }

void TraceWriter::sent(std::span<const uint8_t> bytes) { write_line(format_trace_line("TX", bytes)); }

void TraceWriter::skipped(std::span<const uint8_t> bytes) { write_line(format_trace_line("SKIP", bytes)); }

void TraceWriter::fault(FaultKind kind) { write_line(std::string("FAULT ") + fault_name(kind)); }

void TraceWriter::control(std::string_view line) { write_line("CONTROL " + std::string(line)); }

void TraceWriter::report(std::string_view line) { write_line(std::string(line)); }

void TraceWriter::write_line(const std::string& line) {
  // With no open file every event is dropped without error.
  if (file_ == nullptr) return;
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace sim
