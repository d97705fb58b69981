// Runs the real weighunit-sim in a temporary directory and talks to it the
// way the console does: through the linked pseudo-terminal slave, raw.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace sim_test {

// Waits until the condition holds, checking every few milliseconds; false
// after the time-out. The time-outs are generous: a loaded machine is slow,
// never wrong.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

class SimProcess {
 public:
  // Starts the simulator with --link (or --device, when a device path is
  // given), --trace and --control in a fresh directory, plus the extra
  // arguments, and waits for its ready line.
  explicit SimProcess(const std::vector<std::string>& extra_arguments = {},
                      const std::string& device_path = "");
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess();

  const std::string& link_path() const { return link_path_; }
  const std::string& trace_path() const { return trace_path_; }
  const std::string& control_path() const { return control_path_; }
  const std::string& ready_line() const { return ready_line_; }
  bool started() const { return pid_ > 0 && !ready_line_.empty(); }

  // Opens the link (raw) as the console does; closes an earlier one.
  void connect();
  void disconnect();
  // Talks through a descriptor the test owns (the far end of a device).
  void use_line(int fd);

  void send(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> send_command(uint8_t command, uint8_t b = 0, uint8_t c = 0, uint16_t d = 0);
  // Reads until count bytes have come or the time-out passed.
  std::vector<uint8_t> receive(std::size_t count,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads whatever arrives within the quiet period.
  std::vector<uint8_t> receive_for(std::chrono::milliseconds period);
  // Sends a command and returns the 134-byte block reply (shorter on failure).
  std::vector<uint8_t> exchange_block(uint8_t command, uint8_t b = 0, uint8_t c = 0, uint16_t d = 0);
  // The 128 data bytes of a fresh status page.
  std::vector<uint8_t> status_page(uint8_t page);

  void control(const std::string& line);
  std::vector<std::string> trace_lines() const;
  // Waits until the trace holds the line (exact match).
  bool wait_for_trace(const std::string& line);

  // Sends SIGTERM and waits; returns the wait status and keeps stderr.
  // Later calls return the same status.
  int stop();
  const std::string& stderr_text() const { return stderr_text_; }

 private:
  test_support::TempDir directory_{};
  std::string link_path_{};
  std::string trace_path_{};
  std::string control_path_{};
  std::string stderr_path_{};
  std::string ready_line_{};
  std::string stderr_text_{};
  pid_t pid_ = -1;
  int wait_status_ = -1;
  int stdout_fd_ = -1;
  int line_fd_ = -1;
  bool owns_line_ = true;
};

std::vector<uint8_t> command_frame(uint8_t command, uint8_t b = 0, uint8_t c = 0, uint16_t d = 0);
std::vector<uint8_t> block_frame(uint8_t type, uint16_t number, const std::vector<uint8_t>& data);
bool block_checksum_ok(const std::vector<uint8_t>& reply);
uint16_t word_at(const std::vector<uint8_t>& data, std::size_t offset);

}  // namespace sim_test
