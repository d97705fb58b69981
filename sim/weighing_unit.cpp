/*
 * Answers console frames for the simulated unit and keeps the machine running between them.
 * on_command dispatches on the command byte, updating MachineState and returning an encoded reply,
 * or nothing to stay quiet. The program-follows and machine-data-follows commands set awaited_, so
 * that only the next frame, if it is a block, is stored; any answered command or block clears it.
 * advance steps the timed states and calibration, then production with their combined busy masks.
 */
#include "weighing_unit.h"

#include "byte_order.h"
#include "link/protocol_constants.h"
#include "status_pages.h"
#include "unit_blocks.h"

namespace sim {

namespace {

std::vector<uint8_t> block_reply(uint8_t type, uint16_t number, const DataBlock& data) {
  return encode_block_frame(BlockFrame{type, number, data});
}

}  // namespace

// The protocol version picks the starting state, and the configured flags are then written over
// it.
WeighingUnit::WeighingUnit(const UnitConfig& config)
    : state_(initial_machine_state(config.protocol_version)),
      production_(config.seed, config.pack_interval, config.pack_weights),
      calibration_(config.calibration_wait_ms) {
  state_.production_enabled = config.production;
  state_.pack_after_report = config.pack_after_report;
  state_.write_ack_byte = config.write_ack_byte;
  state_.trickle_ms = config.trickle_ms;
}

std::vector<uint8_t> WeighingUnit::status_reply() const {
  return block_reply(protocol::kBlockStatus, static_cast<uint16_t>(state_.last_page),
                     encode_status_page(state_, state_.last_page));
}

std::vector<uint8_t> WeighingUnit::write_reply() const {
  // With write_ack_byte set a write gets the single ACK byte; otherwise a full status block.
  if (state_.write_ack_byte) return {protocol::kAck};
  return status_reply();
}

std::vector<uint8_t> WeighingUnit::on_command(const CommandFrame& frame, int64_t now_ms) {
  // A silent unit or an ignored command returns before awaited_ is cleared, so a pending block
  // wait survives it.
  if (state_.silent || state_.ignored_commands[frame.command]) return {};
  awaited_ = AwaitedBlock::none;
  // Polls keep write_ack, so the acknowledgement of the last write outlives polls and is cleared
  // by any other command or a block.
  if (frame.command != protocol::kCmdPoll) state_.write_ack = 0;

  switch (frame.command) {
    case protocol::kCmdPoll:
      // A page out of range is not answered and leaves last_page unchanged; asking for page 0 also
      // marks the last pack as reported.
      if (frame.b >= kStatusPageCount) return {};
      state_.last_page = frame.b;
      if (frame.b == 0) state_.last_pack_reported = true;
      return status_reply();
    case protocol::kCmdReadParameters:
      return block_reply(protocol::kBlockParameters, 0, state_.parameter_block);
    case protocol::kCmdParametersStored:
      state_.parameter_request = false;
      return {};
    case protocol::kCmdAction:
      run_action(frame.b, frame.c, now_ms);
      return status_reply();
    case protocol::kCmdProgramFollows:
      awaited_ = AwaitedBlock::program;
      return {protocol::kAck};
    case protocol::kCmdReadSettings:
      return block_reply(protocol::kBlockSettings, 0, encode_settings_block(state_));
    case protocol::kCmdSet:
    case protocol::kCmdClear:
      // Set and clear share switch_item, which gets only the on/off flag from the command.
      switch_item(frame.b, frame.c, frame.command == protocol::kCmdSet, now_ms);
      return status_reply();
    case protocol::kCmdMachineDataFollows:
      awaited_ = AwaitedBlock::machine_data;
      return {protocol::kAck};
    case protocol::kCmdReadMachineData:
      return block_reply(protocol::kBlockMachineData, 0, state_.machine_data);
    case protocol::kCmdWriteValue:
      write_item(frame.b, frame.d);
      state_.write_ack = protocol::kCmdWriteValue;
      return write_reply();
    case protocol::kCmdWriteConfig:
      write_machine_word(frame.b, frame.d);
      state_.write_ack = protocol::kCmdWriteConfig;
      return write_reply();
    default:
      return {};
  }
}

std::vector<uint8_t> WeighingUnit::on_block(const BlockFrame& frame, int64_t /*now_ms*/) {
  if (state_.silent) return {};
  // awaited_ is copied and cleared before use, so one announcement takes at most one block, even
  // one of the wrong kind.
  const AwaitedBlock awaited = awaited_;
  awaited_ = AwaitedBlock::none;
  state_.write_ack = 0;
  // Only the block announced by command 9 or 15 is taken; any other block
  // is answered but its contents are not used.
  const bool expected_kind = frame.type == protocol::kBlockMachineData && frame.number == 0;
  if (expected_kind && awaited == AwaitedBlock::program) load_program(frame.data);
  if (expected_kind && awaited == AwaitedBlock::machine_data) state_.machine_data = frame.data;
  return status_reply();
}

bool WeighingUnit::trickles(const std::vector<uint8_t>& reply) const {
  // Only full-size blocks other than status blocks trickle; the byte at index 1 is compared with
  // the status type, so the one-byte ACK and status replies always go out whole.
  return state_.trickle_ms > 0 && reply.size() == protocol::kBlockFrameSize && reply[1] != protocol::kBlockStatus;
}

void WeighingUnit::advance(int64_t now_ms) {
  timed_.advance(state_, now_ms);
  calibration_.advance(state_, now_ms);
  // Production gets the union of both busy masks, so it sees whatever the timed states or
  // calibration hold busy at this moment.
  production_.advance(state_, static_cast<uint16_t>(timed_.busy_mask() | calibration_.busy_mask()), now_ms);
}

void WeighingUnit::load_program(const DataBlock& block) {
  // Program block: word 0 target weight, word 4 buckets per discharge,
  // word 58 program flags (bit value 2: accumulation, weights in 1/32 kg).
  constexpr std::size_t kTargetWeight = 0;
  constexpr std::size_t kNominalBuckets = 4;
  constexpr std::size_t kProgramFlags = 58;
  constexpr uint16_t kAccumulationFlag = 0x0002;

  // The whole block is kept as sent, and the fields below are read back out of it.
  state_.program_block = block;
  state_.program_loaded = true;
  state_.program_request = false;
  state_.set_weight = read_u16_be(block, kTargetWeight);
  state_.nominal_buckets = read_u16_be(block, kNominalBuckets);
  state_.accumulation_program = (read_u16_be(block, kProgramFlags) & kAccumulationFlag) != 0;
  // Loading a program rebuilds the machine data from the new set weight, replacing any machine
  // data written before.
  state_.machine_data = default_machine_data(state_.set_weight);
  // Overweight statistics start afresh for every lane with each program.
  for (auto& lane : state_.lanes) {
    lane.overweight_sum_g = 0;
    lane.overweight_packs = 0;
  }
}

}  // namespace sim
