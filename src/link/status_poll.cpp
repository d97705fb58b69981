#include "link/status_poll.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "platform/error_stop.h"
#include "formats/switches.h"
#include "link/command_queue.h"
#include "link/console_link.h"
#include "link/lane_count_step.h"
#include "link/link_transfer.h"
#include "link/machine_events.h"
#include "link/program_transfer.h"
#include "link/status_block.h"
#include "link/status_line.h"
#include "link/weighing_log.h"
#include "formats/machine_config.h"

namespace unit_link {

namespace st = protocol::status;

struct PollLane {
  std::size_t side;  // 0 for lane A, 1 for lane B
  std::size_t count_word;
  int16_t PollState::*last_count;
  std::size_t pack_weight_word;
  std::size_t overweight_word;
  LiveChange new_pack;
  bool records_pack_after_jump;
};

namespace {

// The unit executes a reset as it takes the command; its answer shows the
// counter at 0. A drop seen this long after the command is no longer
// taken for the console's reset.
constexpr int64_t kResetAnswerMs = 10000;

void CheckProtocolVersion(const UnitStatus& status) {
  if (const int16_t version = status.Word(st::kVersionWord); version != protocol::kProtocolVersion) {
    char text[80];
    std::snprintf(text, sizeof text, "ZLEO doesn't match ColdFire (ZELO=%d, CF=%d)", protocol::kProtocolVersion,
                  version);
    platform::ErrorStop(text);
  }
}

// Lane B first, then lane A: when both delivered in one reply, lane A's
// over-weight is the one counted.
const PollLane kLanes[] = {
    {1, st::kCountB, &PollState::last_count_b, st::kLastPackB, st::kOverweightB, LiveChange::LanePackB, false},
    {0, st::kCountA, &PollState::last_count_a, st::kLastPackA, st::kOverweightA, LiveChange::LanePackA, true},
};

}  // namespace

StatusPoll::StatusPoll(LinkTransfer& transfer, CommandQueue& queue, ProgramSender& programs)
    : transfer_(transfer), serial_(transfer.serial()), queue_(queue), programs_(programs) {
  transfer_.SetPollPageSource([this] {
    PollRequestSent(PageOfNextPoll());
    return static_cast<uint8_t>(state_.page_requested);
  });
}

int64_t StatusPoll::NowMs() { return serial_.port().NowMs(); }
int64_t StatusPoll::CalendarMs() { return serial_.port().CalendarMs(); }

void StatusPoll::ForgetWriteAnswer() {
  last_frame_was_write_ = false;
  ack_in_next_status_ = false;
}

bool StatusPoll::WriteAnsweredWithAckByte() const {
  return last_frame_was_write_ && serial_.ReceiveState() == RX_WAITING && serial_.ReceivedCount() >= 1 &&
         serial_.ReceiveBuffer()[0] == protocol::kAck;
}

// A link down for the limit after which a command is refused is a unit that
// does not answer: from then on the screens show its last values as not
// live, until a good reply comes. A lost reply or two on a noisy line does
// not change them.
void StatusPoll::MarkValuesStaleWhenLinkStaysDown() {
  if (live_.stale || state_.link_down == 0 || NowMs() - state_.link_down_since_ms < kLinkDownLimitMs) return;
  live_.stale = true;
  PresentLiveValues(live_, LiveChange::ValuesStale);
}

void StatusPoll::TakeLinkErrorPath() {
  if (state_.link_down == 0) {
    machine_events::Announce(machine_events::LinkChanged{CalendarMs(), false});
    state_.link_down_since_ms = NowMs();
  }
  state_.resend = 1;
  state_.link_down = 1;
  PresentLiveValues(live_, LiveChange::LinkLost);
}

// The packs behind a change of the lane's counter: one pack with the weight
// the unit reports for the lane's last pack, and any others counted between
// two replies without a weight. A counter that went back was reset (see
// lane_count_step.h for how a reset is told from a wrap past 65535); what it
// counted since then is counted the same way, and a reset to 0 books no
// pack: the weight word still holds the last pack before the reset.
void StatusPoll::AnnounceLaneCount(const PollLane& lane, uint16_t count, uint16_t last_count, uint16_t set_weight) {
  using namespace machine_events;
  const std::size_t side = lane.side;
  const int64_t seen_ms = NowMs();
  const int64_t elapsed_ms = seen_ms - watch_.count_seen_ms[side];
  watch_.count_seen_ms[side] = seen_ms;
  const bool reset_sent = watch_.reset_sent_ms[side] >= 0 && seen_ms - watch_.reset_sent_ms[side] <= kResetAnswerMs;
  if (!watch_.counts_known || count == last_count) return;
  const int64_t now_ms = CalendarMs();
  const int16_t program = RunningProgram();
  const char label = lane.side == 0 ? 'A' : 'B';
  const LaneCountStep step = StepOfLaneCount(last_count, count, reset_sent, elapsed_ms);
  if (step.went_back) {
    Announce(CountWentBack{now_ms, label, last_count, count, reset_sent});
    watch_.reset_sent_ms[side] = -1;
  }
  if (step.packs == 0) return;
  const auto weight = static_cast<uint16_t>(status_.Word(static_cast<int>(lane.pack_weight_word)));
  const uint32_t without_weight = weight == 0 ? step.packs : step.packs - 1;
  if (without_weight > 0) Announce(PacksWithoutWeight{now_ms, label, program, without_weight});
  // The pack's weight is in the unit of the program the unit was given.
  const bool accumulation = live_.program_accumulation.known && live_.program_accumulation.value;
  if (weight != 0) Announce(PackDelivered{now_ms, label, program, weight, set_weight, accumulation});
}

void StatusPoll::RunLaneSteps(const PollLane& lane, uint16_t set_weight) {
  const int16_t count = status_.Word(static_cast<int>(lane.count_word));
  AnnounceLaneCount(lane, static_cast<uint16_t>(count), static_cast<uint16_t>(state_.*lane.last_count), set_weight);
  const auto difference = static_cast<uint16_t>(count - state_.*lane.last_count);
  if (difference == 0) return;
  state_.*lane.last_count = count;
  RateRing& rate = rates_[lane.side];
  if (difference > 1) {
    // Packs were missed (or the count was reset): the rate starts afresh.
    rate.Clear();
    if (!lane.records_pack_after_jump) return;
  }
  if (formats::machine_config.McBakLog != 0 && formats::switches.LoggingSwitch != 0) state_.log_record_wanted = 1;

  LanePack pack;
  pack.weight = static_cast<uint16_t>(status_.Word(static_cast<int>(lane.pack_weight_word)));
  if (pack.weight != 0) state_.pending_overweight = static_cast<int16_t>(pack.weight - set_weight);
  pack.overweight = status_.Word(static_cast<int>(lane.overweight_word));
  rate.Add(NowMs());
  pack.rate = rate.RateText();
  live_.last_pack[lane.side].Set(pack);
  PresentLiveValues(live_, lane.new_pack);
}

void StatusPoll::CountPendingOverweight() {
  if (state_.pending_overweight == -1) return;
  const int index = OverweightClass(state_.pending_overweight);
  OverweightStatistics& statistics = live_.overweight_statistics;
  ++statistics.counts[static_cast<std::size_t>(std::min(index, kOverweightClasses - 1))];
  ++statistics.total;
  state_.pending_overweight = -1;
}

void StatusPoll::FetchMachineDataWhenDue(uint32_t total) {
  // The unit's total is a 32-bit count that may pass 2^31 (and wrap): only
  // the unsigned distance since the last fetch counts.
  if (total - state_.total_at_last_fetch <= 25u) return;
  // The unit's machine data belong to the program it runs; while it does
  // not run the one the console shows, they would be kept for the wrong one.
  if (delivery_.state == ProgramDelivery::Pending || delivery_.state == ProgramDelivery::GivenUp) return;
  if (formats::machine_config.FlashOnly != 0) {
    if (programs_.FetchMachineData(0) != 0) state_.total_at_last_fetch = total;
  } else {
    programs_.FetchMachineData(0);
    state_.total_at_last_fetch = total;
  }
}

void StatusPoll::AnnounceHandMode() {
  const bool hand = (static_cast<uint16_t>(status_.Word(st::kFaultByte)) & 0x0800) != 0;
  if (watch_.hand_known && hand != watch_.hand)
    machine_events::Announce(machine_events::HandModeChanged{CalendarMs(), hand});
  watch_.hand_known = true;
  watch_.hand = hand;
}

// An alarm is a status line that the unit's bits turned red; its text tells
// one alarm from the next.
void StatusPoll::AnnounceAlarms(int page) {
  const StatusLine line = BuildStatusLine(page, "", status_.bytes(), formats::machine_config.Banen);
  std::string text = line.alarm ? line.text : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text == watch_.alarm_text) return;
  const int64_t now_ms = CalendarMs();
  if (!watch_.alarm_text.empty())
    machine_events::Announce(machine_events::AlarmChanged{now_ms, false, watch_.alarm_text});
  if (!text.empty()) machine_events::Announce(machine_events::AlarmChanged{now_ms, true, text});
  watch_.alarm_text = std::move(text);
}

void StatusPoll::RunPage0Steps() {
  const auto total = static_cast<uint32_t>(status_.Long(st::kTotalLong));
  live_.total.Set(total);
  live_.to_pack_a.Set(status_.Word(st::kToPackA));
  live_.to_pack_b.Set(status_.Word(st::kToPackB));
  const auto set_weight = static_cast<uint16_t>(status_.Word(st::kSetWeight));
  live_.set_weight.Set(set_weight);
  live_.count_a.Set(static_cast<uint16_t>(status_.Word(st::kCountA)));
  live_.count_b.Set(static_cast<uint16_t>(status_.Word(st::kCountB)));
  PresentLiveValues(live_, LiveChange::Production);
  for (const PollLane& lane : kLanes) RunLaneSteps(lane, set_weight);
  // The counters as the unit had them at the first live reply: counting for
  // the record starts from there.
  watch_.counts_known = true;
  AnnounceHandMode();
  CountPendingOverweight();
  FetchMachineDataWhenDue(total);
}

void StatusPoll::RunPage1Steps() {
  live_.software_version.Set(static_cast<uint16_t>(status_.Word(st::kSoftwareVersion)));
  live_.variant.Set(status_.Word(st::kVariantWord));
  const auto& block = status_.bytes();
  const std::string date(reinterpret_cast<const char*>(block.data() + st::kSoftwareDate), 12);
  live_.software_date.Set(date.substr(0, date.find('\0')));
  live_.machine_number.Set(static_cast<uint16_t>(status_.Word(st::kMachineNumber)));
  live_.calibration_check.Set(static_cast<uint16_t>(status_.Word(st::kCalibrationCheck)));
  live_.calibration_counter.Set(status_.Word(st::kCalibrationCounter));
  PresentLiveValues(live_, LiveChange::SystemValues);

  std::array<int16_t, 16> values{};
  std::array<uint8_t, 16> states{};
  for (std::size_t bucket = 0; bucket < values.size(); ++bucket) {
    values[bucket] = status_.Word(static_cast<int>(st::kBucketValues + 2 * bucket));
    states[bucket] = status_.Byte(static_cast<int>(st::kBucketStates + bucket));
  }
  live_.bucket_values.Set(values);
  live_.bucket_states.Set(states);
  live_.outputs.Set(static_cast<uint16_t>(status_.Word(st::kOutputsWord)));
  live_.active_buckets.Set(static_cast<uint16_t>(status_.Word(st::kBucketButtons)));
  PresentLiveValues(live_, LiveChange::BucketValues);
}

void StatusPoll::RunPage2Steps() {
  // The page-2 record is for the weighing log; then back to the page the
  // screen shown wants.
  if (formats::machine_config.McBakLog != 0) WriteLogRecord();
  state_.log_record_wanted = 0;
}

void StatusPoll::SendQueuedCommand() {
  CommandSlot& slot = queue_.slot();
  switch (slot.kind) {
    case QueueKind::Command:
    case QueueKind::Set:
    case QueueKind::Clear:
    case QueueKind::BucketCommand: {
      if (transfer_.SendCommandWithRetry(slot.a, slot.b, slot.c, 0, 2) != 0) {
        slot.pending = 0;
        // The packed counter's reset of lane A (action 8) or B (action 9).
        if (slot.kind == QueueKind::Command && slot.a == protocol::kCmdAction && (slot.b == 8 || slot.b == 9))
          watch_.reset_sent_ms[slot.b == 9 ? 1 : 0] = NowMs();
      } else {
        TakeLinkErrorPath();
      }
      break;
    }
    case QueueKind::ReadSettings:
      slot.pending = 0;
      if (transfer_.ReadBlock6() == 0) {
        TakeLinkErrorPath();
      } else {
        transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);  // the block was the whole answer
      }
      break;
    case QueueKind::WriteValue:
    case QueueKind::WriteConfig: {
      const uint8_t command =
          slot.kind == QueueKind::WriteValue ? protocol::kCmdWriteValue : protocol::kCmdWriteConfig;
      if (state_.write_acknowledged != 0) {
        // Executed; the writer takes the acknowledgement on its next look.
        transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
      } else {
        transfer_.SendCommandFrame(command, slot.b, 0, slot.value);
        last_frame_was_write_ = true;
      }
      break;
    }
  }
}

// The unit asks for the program. A program file that cannot be read drops
// the selection, so that the unit's next request is answered with "none";
// a line that lost the transfer keeps it, and the unit's next request (or
// the next choice of the operator) brings the program again.
void StatusPoll::DeliverProgram() {
  const ProgramTransfer transfer = programs_.SendProgram(live_);
  NoteTransfer(delivery_, transfer);
  if (transfer == ProgramTransfer::NoProgramFile) {
    formats::save_record.SetProgramSelected(false);
    formats::save_changed = 1;
  }
}

// The operator's choice never reached the unit (14 (9, 1) was dropped while
// the link was down): tell it now, so that it asks for the program.
void StatusPoll::TellUnitOfProgram() {
  const bool acknowledged = transfer_.SendCommandWithRetry(protocol::kCmdClear, 9, 1, 0, 2) != 0;
  NoteUnitToldResult(delivery_, acknowledged);
  if (!acknowledged) TakeLinkErrorPath();
}

void StatusPoll::SendNextFrame() {
  ForgetWriteAnswer();
  const uint8_t requests = status_.Byte(st::kRequestByte) & 0x82;
  if (requests == 0x02) {
    transfer_.UploadParameters();
    transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    return;
  }
  const bool selected = formats::save_record.ProgramSelected();
  if (requests == 0x80 && !selected) {
    transfer_.SendCommandFrame(protocol::kCmdSet, 9, 1, 0);
    return;
  }
  const ProgramStep step = selected ? NoteUnitReply(delivery_, (requests & 0x80) != 0) : ProgramStep::None;
  if (step == ProgramStep::Send && requests == 0x80) {
    DeliverProgram();
  } else if (queue_.slot().pending != 0) {
    // Also while the unit asks for a program the console gave up on: the
    // operator's commands (a new choice among them) still go.
    SendQueuedCommand();
  } else if (step == ProgramStep::TellUnit) {
    TellUnitOfProgram();
  } else {
    transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
  }
}

bool StatusPoll::HandleReply(const ReceivedReply& received) {
  LinkCounters& counters = serial_.counters();
  switch (received.state) {
    case RX_WAITING:
      if (received.count < static_cast<int16_t>(protocol::kBlockFrameSize)) return true;
      break;
    case RX_FULL_AT_TIMEOUT:
      ++counters.full;
      break;
    case RX_ONE_SHORT:
      state_.resend = 1;
      return true;
    case RX_TIMEOUT:
    case RX_LINE_ERROR:
    case RX_OVERFLOW:
      TakeLinkErrorPath();
      return false;
  }
  const std::span<const uint8_t> reply = received.bytes;
  if (reply.size() < protocol::kBlockFrameSize || !BlockChecksumOk(reply.first(protocol::kBlockFrameSize))) {
    ++counters.chck;
    TakeLinkErrorPath();
    return false;
  }
  if (state_.link_down != 0 && watch_.link_was_up)
    machine_events::Announce(machine_events::LinkChanged{CalendarMs(), true});
  watch_.link_was_up = true;
  state_.link_down = 0;
  PresentLiveValues(live_, LiveChange::ReplyGood);
  if (live_.stale) {
    live_.stale = false;
    PresentLiveValues(live_, LiveChange::ValuesLive);
  }
  if (reply[0] != protocol::kBlockStart || reply[1] != protocol::kBlockStatus ||
      reply[3] != static_cast<uint8_t>(state_.page_requested)) {
    ++counters.stat;
    TakeLinkErrorPath();
    return false;
  }
  transfer_.AnswerTakenUp();
  std::copy_n(reply.begin() + protocol::kBlockDataOffset, protocol::kBlockDataSize, status_.bytes().begin());
  const CommandSlot& slot = queue_.slot();
  if ((last_frame_was_write_ || ack_in_next_status_) && slot.pending != 0 &&
      status_.Byte(st::kAckByte) ==
          (slot.kind == QueueKind::WriteValue ? protocol::kCmdWriteValue : protocol::kCmdWriteConfig))
    state_.write_acknowledged = 1;
  state_.status_received = 1;

  const int page = state_.page_requested;
  switch (page) {
    case 0:
      RunPage0Steps();
      break;
    case 1:
      RunPage1Steps();
      break;
    case 2:
      RunPage2Steps();
      break;
    default:
      platform::ErrorStop("Onbekende status ontvangen");
  }
  CheckProtocolVersion(status_);
  // A live page polled between the pages of a screen that shows page 1
  // keeps the counts and the packs; the screen's status line and the alarms stay
  // with the page the screen shows, so that neither changes with each reply
  // (the accumulator fault shows on page 0 alone).
  const bool between = page == 0 && state_.page_wanted == 1 && state_.live_between != 0;
  if (!between) {
    live_.status_page = page;
    PresentLiveValues(live_, LiveChange::StatusLine);
    AnnounceAlarms(page);
  }
  SendNextFrame();
  return true;
}

void StatusPoll::PollTurn() {
  if (formats::switches.LinkEnabled == 0) return;
  MarkValuesStaleWhenLinkStaysDown();
  serial_.Service();
  if (state_.resend != 0) {
    serial_.Resync();
    transfer_.SendCommandFrame(protocol::kCmdPoll, static_cast<uint8_t>(state_.page_requested), 0, 0);
    ForgetWriteAnswer();
    state_.resend = 0;
    return;
  }
  if (WriteAnsweredWithAckByte()) {
    // The acknowledgement byte is the unit's whole answer to the write; the
    // status block it executed the value in comes with the next poll.
    transfer_.AnswerTakenUp();
    transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    last_frame_was_write_ = false;
    ack_in_next_status_ = true;
    return;
  }
  if (!transfer_.AnswerOutstanding() && serial_.ReceiveState() == RX_WAITING) {
    // The unit's whole answer (an acknowledgement, a requested block) has
    // been taken up: nothing more is coming, so poll again at once rather
    // than wait for a silence that would look like a broken link.
    transfer_.SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    ForgetWriteAnswer();
    return;
  }
  HandleReply(ReceivedReply{serial_.ReceiveState(), serial_.ReceivedCount(),
                            std::span<const uint8_t>(serial_.ReceiveBuffer(), protocol::kReplyBufferSize)});
}

void StatusPoll::RequestStatusPage(int16_t page) {
  state_.status_received = 0;
  state_.page_wanted = page;
  state_.live_between = 0;
}

void StatusPoll::RequestLivePageOnceSystemValuesIn() {
  if (state_.page_requested == 1 && state_.status_received != 0) RequestStatusPage(0);
}

void StatusPoll::RequestPageOneBesideLive() {
  RequestStatusPage(1);
  state_.live_between = 1;
}

int16_t StatusPoll::PageOfNextPoll() const {
  if (state_.log_record_wanted != 0) return 2;
  // The screens that show page 1 get it every other poll: the live page
  // between keeps every pack's count and weight, which the unit shows for
  // the last pack of a lane alone.
  if (state_.live_between != 0 && state_.page_wanted == 1 && state_.page_requested == 1) return 0;
  return state_.page_wanted;
}

void StatusPoll::Turn() {
  if (state_.busy != 0) return;
  state_.busy = 1;
  PollTurn();
  state_.busy = 0;
}

void StatusPoll::Start() {
  // Down from the start until the first good reply; a command queued in the
  // first seconds waits for that reply rather than being refused.
  state_.link_down_since_ms = NowMs();
  RequestStatusPage(1);
}

bool StatusPoll::UnitRunsAnotherProgram() const {
  if (state_.link_down != 0 || live_.stale || !live_.set_weight.known || !live_.program_target.known) return false;
  if (delivery_.state != ProgramDelivery::Delivered && delivery_.state != ProgramDelivery::Unknown) return false;
  return live_.set_weight.value != live_.program_target.value;
}

const PollState& ConsolePollState() { return ConsoleLink().poll.state(); }
void RequestStatusPage(int16_t page) { ConsoleLink().poll.RequestStatusPage(page); }
void RequestLivePageOnceSystemValuesIn() { ConsoleLink().poll.RequestLivePageOnceSystemValuesIn(); }
void RequestPageOneBesideLive() { ConsoleLink().poll.RequestPageOneBesideLive(); }
bool UnitHasAnswered() { return ConsoleLink().poll.UnitHasAnswered(); }
bool LiveValuesKnown() { return ConsoleLink().poll.LiveValuesKnown(); }
bool LinkIsDown() { return ConsoleLink().poll.state().link_down != 0; }
ProgramDelivery ProgramDeliveryState() { return ConsoleLink().poll.DeliveryState(); }
void ProgramChosen() { ConsoleLink().poll.ProgramChosen(); }
void ProgramRequestNotSent() { ConsoleLink().poll.ProgramRequestNotSent(); }
void NoteProgramTarget(uint16_t target, bool accumulation) {
  ConsoleLink().poll.NoteProgramTarget(target, accumulation);
}
bool UnitRunsAnotherProgram() { return ConsoleLink().poll.UnitRunsAnotherProgram(); }
const LiveValues& CurrentLiveValues() { return ConsoleLink().poll.live(); }
const OverweightStatistics& CurrentOverweightStatistics() { return ConsoleLink().poll.live().overweight_statistics; }
void ClearOverweightStatistics() { ConsoleLink().poll.ClearOverweightStatistics(); }

void PollHook() { ConsoleLink().poll.Turn(); }

void StartStatusPolling() { ConsoleLink().poll.Start(); }

}  // namespace unit_link
