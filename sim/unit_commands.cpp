// What the unit does with the console's switch commands (13 on, 14 off, with
// a group and an item), its action codes (7) and its written values (17 and
// 18). The (group, item) pairs and codes are those the console sends.
#include "pack_accounting.h"
#include "unit_blocks.h"
#include "weighing_unit.h"

namespace sim {

namespace {

// Groups of commands 13 and 14.
constexpr uint8_t kGroupBucketOnOff = 0;
constexpr uint8_t kGroupTestMode = 1;
constexpr uint8_t kGroupCalibrationCycle = 2;
constexpr uint8_t kGroupTare = 4;
constexpr uint8_t kGroupCardGain = 6;
constexpr uint8_t kGroupCardZero = 7;
constexpr uint8_t kGroupHandDischarge = 8;
constexpr uint8_t kGroupOperation = 9;
constexpr uint8_t kGroupOutputs = 10;

// Items of group 9.
constexpr uint8_t kItemProgram = 1;  // clear: a program was selected; set: there is none
constexpr uint8_t kItemReset = 4;
constexpr uint8_t kItemHand = 11;

// Item of group 1: the calibration screen wants converter counts.
constexpr uint8_t kItemCounts = 3;

// Action codes of command 7.
constexpr uint8_t kActionStopEmptying = 1;
constexpr uint8_t kActionStartEmptying = 2;
constexpr uint8_t kActionReset = 5;
constexpr uint8_t kActionGainOne = 6;
constexpr uint8_t kActionResetCountA = 8;
constexpr uint8_t kActionResetCountB = 9;
constexpr uint8_t kActionAllBucketsOn = 14;
constexpr uint8_t kActionAllBucketsOff = 15;

constexpr int64_t kBucketActionMs = 1000;
constexpr int64_t kCardAdjustMs = 1500;
constexpr int64_t kDischargePulseMs = 1000;

}  // namespace

void WeighingUnit::switch_item(uint8_t group, uint8_t item, bool on, int64_t now_ms) {
  switch (group) {
    case kGroupOperation:
      if (item == kItemHand) state_.hand_operation = on;
      if (item == kItemProgram) state_.program_request = !on;
      if (item == kItemReset) state_.reset_state = on;
      return;
    case kGroupTestMode:
      if (item == kItemCounts) state_.values_in_counts = on;
      return;
    case kGroupOutputs:
      switch_output(item, on, now_ms);
      return;
    default:
      if (item < kBucketCount) switch_bucket_item(group, item, on, now_ms);
      return;
  }
}

void WeighingUnit::switch_bucket_item(uint8_t group, int bucket, bool on, int64_t now_ms) {
  const auto index = static_cast<std::size_t>(bucket);
  const uint16_t bit = static_cast<uint16_t>(1u << bucket);
  switch (group) {
    case kGroupBucketOnOff:
      state_.buckets_on = on ? static_cast<uint16_t>(state_.buckets_on | bit)
                             : static_cast<uint16_t>(state_.buckets_on & ~bit);
      state_.bucket_states[index] = on ? bucket_state::kWaitForProduct : bucket_state::kInactive;
      return;
    case kGroupCalibrationCycle:
      if (on) {
        timed_.release_bucket(state_, bucket);
        calibration_.start(state_, bucket, now_ms);
      } else {
        calibration_.stop(state_, bucket);
      }
      return;
    case kGroupTare:
      if (!on) return;
      state_.bucket_values_g[index] = 0;
      timed_.hold_bucket(state_, bucket, bucket_state::kHandTare, now_ms + kBucketActionMs);
      return;
    case kGroupCardGain:
      if (on) timed_.hold_bucket(state_, bucket, bucket_state::kSettingCardGain, now_ms + kCardAdjustMs);
      return;
    case kGroupCardZero:
      if (on) timed_.hold_bucket(state_, bucket, bucket_state::kSettingCardZero, now_ms + kCardAdjustMs);
      return;
    case kGroupHandDischarge:
      if (!on) return;
      state_.bucket_values_g[index] = 0;
      timed_.hold_bucket(state_, bucket, bucket_state::kHandDischarge, now_ms + kBucketActionMs);
      return;
    default:
      return;
  }
}

void WeighingUnit::switch_output(uint8_t item, bool on, int64_t now_ms) {
  // Items 0 and 1 run the discharge of lane A / B continuously, 2 turns the
  // A/B flap, 3 and 4 give one discharge on lane A / B.
  constexpr uint16_t kSteadyOutputs[] = {output_bits::kContinueA, output_bits::kContinueB,
                                         output_bits::kFlapAB};
  if (item < 3) {
    const uint16_t bit = kSteadyOutputs[item];
    state_.outputs =
        on ? static_cast<uint16_t>(state_.outputs | bit) : static_cast<uint16_t>(state_.outputs & ~bit);
    return;
  }
  if (item > 4) return;
  const uint16_t bit = item == 3 ? output_bits::kDischargeA : output_bits::kDischargeB;
  if (on)
    timed_.pulse_output(state_, bit, now_ms + kDischargePulseMs);
  else
    timed_.cancel_output(state_, bit);
}

void WeighingUnit::run_action(uint8_t code, uint8_t bucket, int64_t now_ms) {
  switch (code) {
    case kActionStopEmptying:
      state_.emptying = false;
      return;
    case kActionStartEmptying:
      state_.emptying = true;
      return;
    case kActionReset:
      start_reset_sequence();
      return;
    case kActionGainOne:
      if (bucket < kBucketCount)
        timed_.hold_bucket(state_, bucket, bucket_state::kSettingCardGain, now_ms + kCardAdjustMs);
      return;
    case kActionResetCountA:
      reset_lane_count(state_, kLaneA);
      return;
    case kActionResetCountB:
      reset_lane_count(state_, kLaneB);
      return;
    case kActionAllBucketsOn:
    case kActionAllBucketsOff:
      for (int each = 0; each < configured_bucket_count(state_); ++each)
        switch_bucket_item(kGroupBucketOnOff, each, code == kActionAllBucketsOn, now_ms);
      return;
    default:
      return;
  }
}

void WeighingUnit::start_reset_sequence() {
  // The unit stops, forgets its errors and alarms and waits until the
  // console ends the reset (command 14, group 9, item 4).
  state_.reset_state = true;
  state_.emptying = false;
  state_.unit_error = UnitError{};
  state_.alarm_bits = 0;
  calibration_.stop_all(state_);
  timed_.cancel_all(state_);
}

void WeighingUnit::write_item(uint8_t item, uint16_t value) {
  state_.unit_items[item] = value;
  if (item == unit_item::kToPackA) set_to_pack(state_, kLaneA, value);
  if (item == unit_item::kToPackB) set_to_pack(state_, kLaneB, value);
  if (is_settings_item(item)) state_.settings_words[item] = value;
}

void WeighingUnit::write_machine_word(uint8_t index, uint16_t value) {
  if (index < kMachineWordCount) state_.machine_words[index] = value;
}

}  // namespace sim
