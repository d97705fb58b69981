/*
 * Builds a status block's data bytes from the machine state. Every page first gets the shared
 * fields, then page 0, 1 or 2 adds its own. The block starts all zero, so bytes that no page
 * writes read as 0.
 */
#include "status_pages.h"

#include <algorithm>

#include "byte_order.h"
#include "link/protocol_constants.h"

namespace sim {

namespace status = protocol::status;

namespace {

uint8_t fault_byte(const MachineState& state) {
  uint8_t bits = 0;
  if (state.hand_operation) bits |= fault_bits::kHandOperation;
  if (state.accumulation_fault) bits |= fault_bits::kAccumulationFault;
  if (state.pressure_low) bits |= fault_bits::kPressureLow;
  // This bit is inverted: it is set while there is no thermal fault, so a machine with no faults
  // still reports it.
  if (!state.thermal_fault) bits |= fault_bits::kNoThermalFault;
  if (state.emergency_stop) bits |= fault_bits::kEmergencyStop;
  return bits;
}

uint8_t request_byte(const MachineState& state) {
  uint8_t bits = 0;
  if (state.parameter_request) bits |= request_bits::kParameters;
  if (state.emptying) bits |= request_bits::kEmptying;
  if (state.program_request) bits |= request_bits::kProgram;
  return bits;
}

void encode_common(const MachineState& state, DataBlock& block) {
  write_u16_be(block, status::kFlagsWord, state.flags_word);
  block[status::kFaultByte] = fault_byte(state);
  block[status::kRequestByte] = request_byte(state);
  write_u16_be(block, status::kVersionWord, state.protocol_version);
  // Bucket state codes go out raw, one byte per bucket, in bucket order.
  std::copy(state.bucket_states.begin(), state.bucket_states.end(), block.begin() + status::kBucketStates);
  block[status::kAckByte] = state.write_ack;
  block[status::kUnitErrorCode] = state.unit_error.code;
  block[status::kUnitErrorSource] = state.unit_error.source;
  block[status::kUnitErrorPresent] = state.unit_error.present ? 1 : 0;
  write_u16_be(block, status::kAlarmWord, state.alarm_bits);
  write_u16_be(block, status::kOutputsWord, state.outputs);
}

void encode_production_page(const MachineState& state, DataBlock& block) {
  const LaneCounters& a = state.lanes[kLaneA];
  const LaneCounters& b = state.lanes[kLaneB];
  // Counters and weights of both lanes go out side by side, A before B, and the overweight values
  // are signed.
  write_u32_be(block, status::kTotalLong, state.total_packs);
  write_u16_be(block, status::kCountA, a.packed);
  write_u16_be(block, status::kCountB, b.packed);
  write_u16_be(block, status::kLastPackA, a.last_pack_weight);
  write_u16_be(block, status::kLastPackB, b.last_pack_weight);
  write_i16_be(block, status::kOverweightA, a.average_overweight_g);
  write_i16_be(block, status::kOverweightB, b.average_overweight_g);
  write_u16_be(block, status::kToPackA, a.to_pack);
  write_u16_be(block, status::kToPackB, b.to_pack);
  write_u16_be(block, status::kSetWeight, state.set_weight);
}

void encode_system_page(const MachineState& state, DataBlock& block) {
  write_u16_be(block, status::kVariantWord, state.variant);
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    const int16_t grams = state.bucket_values_g[static_cast<std::size_t>(bucket)];
    // With values_in_counts set, each bucket's grams go out as converter counts, two bytes per
    // bucket at kBucketValues.
    const int16_t value = state.values_in_counts ? grams_to_converter_counts(grams) : grams;
    write_i16_be(block, status::kBucketValues + 2 * static_cast<std::size_t>(bucket), value);
  }
  write_u16_be(block, status::kSoftwareVersion, state.software_version);
  std::copy(state.software_date.begin(), state.software_date.end(), block.begin() + status::kSoftwareDate);
  write_u16_be(block, status::kMachineNumber, state.machine_words[machine_word::kMachineNumber]);
  write_u16_be(block, status::kCalibrationCheck, state.calibration_check);
  write_u16_be(block, status::kCalibrationCounter, state.calibration_counter);
  write_u16_be(block, status::kBucketButtons, active_bucket_mask(state));
}

void encode_log_page(const MachineState& state, DataBlock& block) {
  std::copy(state.log_record.begin(), state.log_record.end(), block.begin() + status::kLogRecord);
}

}  // namespace

int16_t grams_to_converter_counts(int32_t grams) {
  // Integer division truncates toward zero: 100 g gives 25 + 395500 / 7100 = 25 + 55 = 80 counts,
  // -100 g gives 25 - 55 = -30, and 7100 g gives 3980.
  const int32_t counts = 25 + grams * 3955 / 7100;
  // The clamp only bites for inputs far outside the int16 gram range, since 32767 g gives 18277.
  return static_cast<int16_t>(std::clamp<int32_t>(counts, -32768, 32767));
}

DataBlock encode_status_page(const MachineState& state, int page) {
  DataBlock block{};
  encode_common(state, block);
  // A page number outside 0..2 gets only the shared fields.
  if (page == 0) encode_production_page(state, block);
  if (page == 1) encode_system_page(state, block);
  if (page == 2) encode_log_page(state, block);
  return block;
}

}  // namespace sim
