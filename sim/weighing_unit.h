// The simulated weighing unit: takes the console's frames, answers them as
// the unit does, and runs the machine behind the status pages.
//
// Answers: 1 (page 0..2) the status block of that page; 3 the parameter
// block; 12 the settings block; 16 the machine data; 9 and 15 the single byte
// 0xA5, after which one block frame (type 1, number 0) is taken as the
// program or the machine data; block frames, 7, 13, 14, 17 and 18 a status
// block of the page last asked for (after 17 and 18 with byte 23 set to the
// command, or the byte 0xA5 when the unit is set to acknowledge writes that
// way); 4 and anything unknown nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration.h"
#include "frames.h"
#include "machine_state.h"
#include "production.h"
#include "timed_states.h"

namespace sim {

struct UnitConfig {
  uint16_t protocol_version = 3;
  PackInterval pack_interval{};
  PackWeights pack_weights{};
  uint64_t seed = 1;
  bool production = true;
  bool pack_after_report = false;
  int64_t calibration_wait_ms = CalibrationCycles::kDefaultWaitMs;
  bool write_ack_byte = false;
  int64_t trickle_ms = 0;
};

class WeighingUnit {
 public:
  explicit WeighingUnit(const UnitConfig& config);

  // The reply to a frame from the console; empty when the unit stays quiet.
  std::vector<uint8_t> on_command(const CommandFrame& frame, int64_t now_ms);
  std::vector<uint8_t> on_block(const BlockFrame& frame, int64_t now_ms);

  // Lets the machine run on to now_ms (milliseconds since the unit started).
  void advance(int64_t now_ms);

  MachineState& state() { return state_; }
  const MachineState& state() const { return state_; }
  Production& production() { return production_; }
  CalibrationCycles& calibration() { return calibration_; }

  std::vector<uint8_t> status_reply() const;
  // Whether a reply goes out trickling (see MachineState::trickle_ms).
  bool trickles(const std::vector<uint8_t>& reply) const;

 private:
  enum class AwaitedBlock { none, program, machine_data };

  std::vector<uint8_t> write_reply() const;
  void switch_item(uint8_t group, uint8_t item, bool on, int64_t now_ms);
  void switch_bucket_item(uint8_t group, int bucket, bool on, int64_t now_ms);
  void switch_output(uint8_t item, bool on, int64_t now_ms);
  void run_action(uint8_t code, uint8_t bucket, int64_t now_ms);
  void write_item(uint8_t item, uint16_t value);
  void write_machine_word(uint8_t index, uint16_t value);
  void load_program(const DataBlock& block);
  void start_reset_sequence();

  MachineState state_;
  Production production_;
  CalibrationCycles calibration_;
  TimedStates timed_{};
  AwaitedBlock awaited_ = AwaitedBlock::none;
};

}  // namespace sim
