// The command line of weighunit-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fault_injection.h"
#include "production.h"

namespace sim {

// The simulator's own version, moved on with what it can do.
inline constexpr const char* kSimulatorVersion = "1.4";

struct SimOptions {
  std::string link_path;     // --link: pseudo-terminal reached through this symbolic link
  std::string device_path;   // --device: a real serial device
  std::string tcp_listen;    // --tcp-listen: [HOST:]PORT, the unit behind a serial device server
  std::string trace_path;    // --trace
  std::string control_path;  // --control: FIFO for control lines
  bool baud_pace = false;
  bool pack_after_report = false;
  uint16_t protocol_version = 3;
  FaultRates fault_rates{};
  uint64_t seed = 1;
  PackInterval pack_interval{};
  PackWeights pack_weights{};
  bool production = true;
  int64_t calibration_wait_ms = 5000;
  bool write_ack_byte = false;  // --write-ack byte
  int64_t trickle_ms = 0;       // --trickle-ms
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  std::optional<SimOptions> options;
  std::string error;
};

ParsedOptions parse_options(std::span<const std::string_view> arguments);

std::string usage_text();

}  // namespace sim
