// What the simulated weighing unit shows and keeps: the values behind the
// three status pages, the blocks it holds for the console, and the switches
// that decide how the machine behaves. Plain data; the behaviour lives in
// weighing_unit, production, calibration and timed_states.
#pragma once

#include <array>
#include <cstdint>

#include "frames.h"

namespace sim {

constexpr int kBucketCount = 16;
constexpr int kMachineWordCount = 46;  // machine words 0..45 written with command 18
constexpr int kSettingsWordCount = 64;
constexpr int kLogRecordSize = 64;

enum Lane : int { kLaneA = 0, kLaneB = 1 };
constexpr int kLaneCount = 2;

// Bucket state codes (status bytes 6..21; the console turns them into texts).
namespace bucket_state {
constexpr uint8_t kWaitForProgram = 2;
constexpr uint8_t kInitialising = 6;
constexpr uint8_t kSettingCardGain = 8;
constexpr uint8_t kSettingCardZero = 9;
constexpr uint8_t kWaitForStart = 10;
constexpr uint8_t kInactive = 11;
constexpr uint8_t kHandDischarge = 12;
constexpr uint8_t kWaitForCalibration = 15;
constexpr uint8_t kCalibrating = 16;
constexpr uint8_t kTareForCalibration = 17;
constexpr uint8_t kCalibrationWeightWanted = 18;
constexpr uint8_t kProcessingCalibrationWeight = 19;
constexpr uint8_t kRemoveCalibrationWeight = 20;
constexpr uint8_t kCalibrated = 21;
constexpr uint8_t kWaitForProduct = 22;
constexpr uint8_t kFillingToWeight = 23;
constexpr uint8_t kFillReached = 25;
constexpr uint8_t kDischarging = 28;
constexpr uint8_t kHandTare = 31;
constexpr uint8_t kEmptyForEmptying = 33;
}  // namespace bucket_state

// Status word 0: the machine state flags of the status line.
namespace machine_flags {
constexpr uint16_t kLaneA = 0x0001;
constexpr uint16_t kLaneB = 0x0002;
constexpr uint16_t kCountReachedA = 0x0008;
constexpr uint16_t kSwitchedOn = 0x0040;
constexpr uint16_t kCountReachedB = 0x0080;
constexpr uint16_t kPhaseMask = 0x0F00;
constexpr int kPhaseShift = 8;
}  // namespace machine_flags

// Phase codes (bits 8..11 of word 0).
namespace phase {
constexpr uint8_t kComputing = 0;
constexpr uint8_t kWaitForBuckets = 2;
constexpr uint8_t kWaitForSwitchOn = 3;
constexpr uint8_t kDischarging = 6;
constexpr uint8_t kWaitForBeltEmpty = 8;
constexpr uint8_t kMachineEmpty = 10;
}  // namespace phase

// Status byte 2.
namespace fault_bits {
constexpr uint8_t kHandOperation = 0x08;
constexpr uint8_t kAccumulationFault = 0x10;
constexpr uint8_t kPressureLow = 0x20;
constexpr uint8_t kNoThermalFault = 0x40;  // set while the motors are cool
constexpr uint8_t kEmergencyStop = 0x80;
}  // namespace fault_bits

// Status byte 3.
namespace request_bits {
constexpr uint8_t kParameters = 0x02;
constexpr uint8_t kEmptying = 0x08;
constexpr uint8_t kProgram = 0x80;
}  // namespace request_bits

// Status word 32 (page 1): outputs shown on the test screen.
namespace output_bits {
constexpr uint16_t kContinueA = 0x01;
constexpr uint16_t kContinueB = 0x02;
constexpr uint16_t kFlapAB = 0x04;
constexpr uint16_t kDischargeA = 0x08;
constexpr uint16_t kDischargeB = 0x10;
}  // namespace output_bits

// Machine words (command 18) that the unit itself uses.
namespace machine_word {
constexpr int kMachineNumber = 0;
constexpr int kLanes = 1;             // number of feeder lanes = weigh buckets
constexpr int kNominalBuckets = 2;    // buckets in one discharge
constexpr int kReferenceWeight = 17;  // calibration weight, grams
}  // namespace machine_word

// Items written with command 17 that the unit itself uses.
namespace unit_item {
constexpr int kToPackA = 1;
constexpr int kToPackB = 2;
}  // namespace unit_item

struct LaneCounters {
  uint16_t packed = 0;               // words 50 / 52, wrap at 65536
  uint16_t last_pack_weight = 0;     // words 54 / 56
  int16_t average_overweight_g = 0;  // words 66 / 68
  uint16_t to_pack = 0;              // words 70 / 72
  bool to_pack_armed = false;        // set when a count was written; reaching 0 raises "count reached"
  int64_t overweight_sum_g = 0;
  uint32_t overweight_packs = 0;
};

struct UnitError {
  uint8_t code = 0;      // byte 25
  uint8_t source = 0;    // byte 27
  bool present = false;  // byte 29
};

struct MachineState {
  // Page 0 and the common part of every page.
  uint16_t flags_word = machine_flags::kLaneA | machine_flags::kLaneB | machine_flags::kSwitchedOn;
  bool hand_operation = false;
  bool thermal_fault = false;
  bool pressure_low = false;
  bool emergency_stop = false;
  bool accumulation_fault = false;
  bool parameter_request = false;
  bool program_request = true;  // a unit that has just started waits for its program
  bool emptying = false;
  uint16_t protocol_version = 3;
  std::array<uint8_t, kBucketCount> bucket_states{};
  uint8_t write_ack = 0;  // byte 23
  UnitError unit_error{};
  uint16_t alarm_bits = 0;
  uint16_t outputs = 0;
  uint32_t total_packs = 0;
  std::array<LaneCounters, kLaneCount> lanes{};
  uint16_t set_weight = 0;

  // Page 1.
  uint16_t variant = 1;
  std::array<int16_t, kBucketCount> bucket_values_g{};
  bool values_in_counts = false;  // the calibration screen wants converter counts
  uint16_t software_version = 3016;
  std::array<char, 12> software_date{'M', 'a', 'y', ' ', '1', '2', ' ', '2', '0', '0', '8', ' '};
  uint16_t calibration_check = 0x1A2B;
  uint16_t calibration_counter = 0;
  uint16_t buckets_on = 0xFFFF;  // word 100, limited to the configured buckets

  // Page 2: the record of the last weighing.
  std::array<uint8_t, kLogRecordSize> log_record{};

  // What the unit keeps for the console.
  bool program_loaded = false;
  bool accumulation_program = false;  // weights count 1/32 kg
  uint16_t nominal_buckets = 0;       // from the program; 0 = take the machine word
  DataBlock program_block{};
  DataBlock machine_data{};
  DataBlock parameter_block{};
  std::array<uint16_t, kSettingsWordCount> settings_words{};
  std::array<uint16_t, kMachineWordCount> machine_words{};
  std::array<uint16_t, 256> unit_items{};

  // How the machine runs.
  bool reset_state = false;
  bool production_enabled = true;
  // With pack_after_report the next pack waits until a live-page reply has
  // carried the last (last_pack_reported).
  bool pack_after_report = false;
  bool last_pack_reported = true;
  bool silent = false;
  // Commands the unit answers with nothing (their frames are still traced):
  // a unit that hears its poll but not, say, the announcement of a program.
  std::array<bool, 256> ignored_commands{};
  // A unit may answer commands 17 and 18 with the acknowledgement byte 0xA5
  // alone; byte 23 then shows the execution in the next status block.
  bool write_ack_byte = false;
  // A slow or broken unit: replies to the block requests (3, 12, 16) go out
  // one byte every trickle_ms milliseconds (0 = at line rate). Status pages
  // stay at line rate, so the console keeps polling and meets the trickle in
  // its waits for a whole block.
  int64_t trickle_ms = 0;
  int last_page = 0;
};

// Derived values the model needs in several places.
int configured_bucket_count(const MachineState& state);  // 1..16
int discharge_bucket_count(const MachineState& state);   // buckets in one pack, 1..16
uint16_t active_bucket_mask(const MachineState& state);  // configured and switched on
int32_t weight_units_to_grams(const MachineState& state, int32_t units);

void set_phase(MachineState& state, uint8_t phase_code);

}  // namespace sim
