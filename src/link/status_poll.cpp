#include "link/status_poll.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "platform/error_stop.h"
#include "formats/switches.h"
#include "link/bucket_screen_values.h"
#include "link/command_queue.h"
#include "link/lane_count_step.h"
#include "link/link_transfer.h"
#include "link/live_values.h"
#include "link/machine_events.h"
#include "link/program_transfer.h"
#include "link/serial_link.h"
#include "link/status_block.h"
#include "link/status_line.h"
#include "link/weighing_log.h"
#include "platform/clock.h"
#include "screens/main_screen.h"
#include "service/info_window.h"
#include "formats/machine_config.h"
#include "ui/keyboard.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace unit_link {

PollState poll_state;
int16_t gram_weights = 1;

namespace {

namespace st = protocol::status;

constexpr int16_t kStatusLineId = 131;

struct Lane {
  std::size_t count_word;
  int16_t PollState::*last_count;
  std::size_t pack_weight_word;
  std::size_t overweight_word;
  int16_t overweight_object;
  int16_t rate_object;
  const char* label;
  RateRing* ring;
  bool records_pack_after_jump;
};

RateRing ring_a;
RateRing ring_b;

// The unit's acknowledgement byte says only that *a* write was executed, and
// the unit keeps it set for a while. It counts only in the answer to one of
// our write frames, so a late answer to an earlier write never stands in for
// the next one; once it came, the write is not sent again.
bool last_frame_was_write = false;
// A unit may answer a write frame with the acknowledgement byte 0xA5 alone;
// whether it executed the value then shows in byte 23 of the status block
// that answers the poll sent right after it, and only there.
bool ack_in_next_status = false;

// What the poll tells the machine's event subscribers. Counting starts at the
// first live reply: the unit's counters then already hold whatever it packed
// before the console came up, which are no packs of this console's record.
struct EventWatch {
  bool counts_known = false;
  bool hand_known = false;
  bool hand = false;
  bool link_was_up = false;
  std::string alarm_text;  // the alarm on the status line, empty for none
  // Per lane (A, B): when the counter was last seen, and when the console
  // last sent its reset (-1 none, or taken by the drop it caused).
  std::array<int64_t, 2> count_seen_ms{};
  std::array<int64_t, 2> reset_sent_ms{-1, -1};
};
EventWatch watch;

// The unit executes a reset as it takes the command; its answer shows the
// counter at 0. A drop seen this long after the command is no longer
// taken for the console's reset.
constexpr int64_t kResetAnswerMs = 10000;

// Whether the program the console shows has reached the unit.
DeliveryWatch delivery;

void ForgetWriteAnswer() {
  last_frame_was_write = false;
  ack_in_next_status = false;
}

bool WriteAnsweredWithAckByte() {
  return last_frame_was_write && SerialRxState() == RX_WAITING && SerialReceivedCount() >= 1 &&
         SerialReceiveBuffer()[0] == protocol::kAck;
}

// Lane B first, then lane A: when both delivered in one reply, lane A's
// over-weight is the one counted.
const Lane kLanes[] = {
    {st::kCountB, &PollState::last_count_b, st::kLastPackB, st::kOverweightB, 122, 124, "B", &ring_b, false},
    {st::kCountA, &PollState::last_count_a, st::kLastPackA, st::kOverweightA, 121, 123, "A", &ring_a, true},
};

bool Pounds() { return formats::machine_config.Lbs != 0; }

std::string Format(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void ShowStatusLineRecovered() {
  ui::ScreenTable* current = ui::CurrentTable();
  if (current == nullptr) return;
  ui::ScreenObject& line = ui::FindObject(*current, kStatusLineId);
  if (line.type == ui::OBJ_BOX_RED) {
    line.type = ui::OBJ_BOX;
    line.redraw = 1;
  }
}

void TakeLinkErrorPath() {
  if (poll_state.link_down == 0) {
    machine_events::Announce(machine_events::LinkChanged{platform::CalendarMs(), false});
    poll_state.link_down_since_ms = platform::MonotonicMs();
  }
  poll_state.resend = 1;
  poll_state.link_down = 1;
  ui::ScreenTable* current = ui::CurrentTable();
  if (current == nullptr) return;
  ui::ScreenObject& line = ui::FindObject(*current, kStatusLineId);
  if (&line == &ui::SpareObject() || line.type == ui::OBJ_BOX_RED) return;
  ui::CopyText(line.text, ui::kMaxText, ui::MessageText(ui::MSG_LINK_ERROR));
  line.type = ui::OBJ_BOX_RED;
  line.redraw = 1;
  ui::DrawTable(*current);
}

// The packs behind a change of the lane's counter: one pack with the weight
// the unit reports for the lane's last pack, and any others counted between
// two replies without a weight. A counter that went back was reset (see
// lane_count_step.h for how a reset is told from a wrap past 65535); what it
// counted since then is counted the same way, and a reset to 0 books no
// pack: the weight word still holds the last pack before the reset.
void AnnounceLaneCount(const Lane& lane, uint16_t count, uint16_t last_count, uint16_t set_weight) {
  using namespace machine_events;
  const std::size_t side = lane.label[0] == 'B' ? 1 : 0;
  const int64_t seen_ms = platform::MonotonicMs();
  const int64_t elapsed_ms = seen_ms - watch.count_seen_ms[side];
  watch.count_seen_ms[side] = seen_ms;
  const bool reset_sent = watch.reset_sent_ms[side] >= 0 && seen_ms - watch.reset_sent_ms[side] <= kResetAnswerMs;
  if (!watch.counts_known || count == last_count) return;
  const int64_t now_ms = platform::CalendarMs();
  const int16_t program = RunningProgram();
  const char label = lane.label[0];
  const LaneCountStep step = StepOfLaneCount(last_count, count, reset_sent, elapsed_ms);
  if (step.went_back) {
    Announce(CountWentBack{now_ms, label, last_count, count, reset_sent});
    watch.reset_sent_ms[side] = -1;
  }
  if (step.packs == 0) return;
  const auto weight = static_cast<uint16_t>(StatusWord(static_cast<int>(lane.pack_weight_word)));
  const uint32_t without_weight = weight == 0 ? step.packs : step.packs - 1;
  if (without_weight > 0) Announce(PacksWithoutWeight{now_ms, label, program, without_weight});
  if (weight != 0) Announce(PackDelivered{now_ms, label, program, weight, set_weight, gram_weights == 0});
}

void RunLaneSteps(const Lane& lane, uint16_t set_weight) {
  ui::ScreenTable& main_table = screens::MainScreenTable();
  const int16_t count = StatusWord(static_cast<int>(lane.count_word));
  AnnounceLaneCount(lane, static_cast<uint16_t>(count), static_cast<uint16_t>(poll_state.*lane.last_count), set_weight);
  const auto difference = static_cast<uint16_t>(count - poll_state.*lane.last_count);
  if (difference == 0) return;
  poll_state.*lane.last_count = count;
  if (difference > 1) {
    // Packs were missed (or the count was reset): the rate starts afresh.
    lane.ring->Clear();
    if (!lane.records_pack_after_jump) return;
  }
  if (formats::machine_config.McBakLog != 0 && formats::switches.LoggingSwitch != 0) poll_state.log_record_wanted = 1;

  const auto pack_weight = static_cast<uint16_t>(StatusWord(static_cast<int>(lane.pack_weight_word)));
  ShowDeliveredWeight(pack_weight, lane.label);
  if (pack_weight != 0) poll_state.pending_overweight = static_cast<int16_t>(pack_weight - set_weight);

  const int16_t overweight = StatusWord(static_cast<int>(lane.overweight_word));
  ui::SetObjectText(main_table, lane.overweight_object, FormatOverweight(overweight, Pounds()));

  lane.ring->Add(platform::MonotonicMs());
  if (std::string rate = lane.ring->RateText(); !rate.empty())
    ui::SetObjectText(main_table, lane.rate_object, rate);
}

void CountPendingOverweight() {
  if (poll_state.pending_overweight == -1) return;
  const int index = OverweightClass(poll_state.pending_overweight);
  ++overweight_statistics.counts[static_cast<std::size_t>(std::min(index, kOverweightClasses - 1))];
  ++overweight_statistics.total;
  poll_state.pending_overweight = -1;
}

void FetchMachineDataWhenDue(uint32_t total) {
  // The unit's total is a 32-bit count that may pass 2^31 (and wrap): only
  // the unsigned distance since the last fetch counts.
  if (total - poll_state.total_at_last_fetch <= 25u) return;
  // The unit's machine data belong to the program it runs; while it does
  // not run the one the console shows, they would be kept for the wrong one.
  if (delivery.state == ProgramDelivery::Pending || delivery.state == ProgramDelivery::GivenUp) return;
  if (formats::machine_config.FlashOnly != 0) {
    if (FetchMachineData(0) != 0) poll_state.total_at_last_fetch = total;
  } else {
    FetchMachineData(0);
    poll_state.total_at_last_fetch = total;
  }
}

void AnnounceHandMode() {
  const bool hand = (static_cast<uint16_t>(StatusWord(st::kFaultByte)) & 0x0800) != 0;
  if (watch.hand_known && hand != watch.hand)
    machine_events::Announce(machine_events::HandModeChanged{platform::CalendarMs(), hand});
  watch.hand_known = true;
  watch.hand = hand;
}

// An alarm is a status line that the unit's bits turned red; its text tells
// one alarm from the next.
void AnnounceAlarms(int page) {
  const StatusLine line = BuildStatusLine(page, "", StatusBlock(), formats::machine_config.Banen);
  std::string text = line.alarm ? line.text : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text == watch.alarm_text) return;
  const int64_t now_ms = platform::CalendarMs();
  if (!watch.alarm_text.empty())
    machine_events::Announce(machine_events::AlarmChanged{now_ms, false, watch.alarm_text});
  if (!text.empty()) machine_events::Announce(machine_events::AlarmChanged{now_ms, true, text});
  watch.alarm_text = std::move(text);
}

void RunPage0Steps() {
  ui::ScreenTable& main_table = screens::MainScreenTable();
  const auto total = static_cast<uint32_t>(StatusLong(st::kTotalLong));
  ui::SetObjectText(main_table, 116, FormatThousands(total));
  poll_state.to_pack_a = StatusWord(st::kToPackA);
  poll_state.to_pack_b = StatusWord(st::kToPackB);
  poll_state.to_pack_known = 1;
  ui::SetObjectText(main_table, 117, Format("%5ld", poll_state.to_pack_a));
  ui::SetObjectText(main_table, 118, Format("%5ld", poll_state.to_pack_b));
  const auto set_weight = static_cast<uint16_t>(StatusWord(st::kSetWeight));
  poll_state.set_weight = set_weight;
  ui::SetObjectText(main_table, 125, FormatSetWeight(set_weight, Pounds(), gram_weights != 0));
  ui::SetObjectText(main_table, 119, Format("%5lu", static_cast<uint16_t>(StatusWord(st::kCountA))));
  ui::SetObjectText(main_table, 120, Format("%5lu", static_cast<uint16_t>(StatusWord(st::kCountB))));
  for (const Lane& lane : kLanes) RunLaneSteps(lane, set_weight);
  // The counters as the unit had them at the first live reply: counting for
  // the record starts from there.
  watch.counts_known = true;
  AnnounceHandMode();
  CountPendingOverweight();
  FetchMachineDataWhenDue(total);
}

void RunPage1Steps() {
  ui::ScreenTable& info = service::InfoWindowTable();
  const auto version = static_cast<uint16_t>(StatusWord(st::kSoftwareVersion));
  char text[32];
  std::snprintf(text, sizeof text, "V%u.%03u", version / 1000u, version % 1000u);
  ui::SetObjectText(info, 149, text);
  std::snprintf(text, sizeof text, "%-4d", StatusWord(st::kVariantWord));
  ui::SetObjectText(info, 494, text);
  const auto& block = StatusBlock();
  std::string date(reinterpret_cast<const char*>(block.data() + st::kSoftwareDate), 12);
  ui::SetObjectText(info, 150, date.substr(0, date.find('\0')));

  char unit_number[16];
  char configured_number[16];
  std::snprintf(unit_number, sizeof unit_number, "%05u", static_cast<uint16_t>(StatusWord(st::kMachineNumber)));
  std::snprintf(configured_number, sizeof configured_number, "%05ld",
                static_cast<long>(formats::machine_config.MachNr));
  if (std::string(unit_number) != configured_number) ui::SetObjectText(info, 156, unit_number);
  ui::SetObjectText(info, 151, configured_number);
  std::snprintf(text, sizeof text, "%05X", static_cast<uint16_t>(StatusWord(st::kCalibrationCheck)));
  ui::SetObjectText(info, 152, text);
  ui::SetObjectText(info, 153, std::to_string(StatusWord(st::kCalibrationCounter)));
  ShowBucketScreenValues();
}

void RunPage2Steps() {
  // The page-2 record is for the weighing log; then back to the page the
  // screen shown wants.
  if (formats::machine_config.McBakLog != 0) WriteLogRecord();
  poll_state.log_record_wanted = 0;
}

void CheckProtocolVersion() {
  if (const int16_t version = StatusWord(st::kVersionWord); version != protocol::kProtocolVersion) {
    char text[80];
    std::snprintf(text, sizeof text, "ZLEO doesn't match ColdFire (ZELO=%d, CF=%d)", protocol::kProtocolVersion,
                  version);
    platform::ErrorStop(text);
  }
}

void BuildStatusLineOfCurrentScreen(int page) {
  ui::ScreenTable* current = ui::CurrentTable();
  if (current == nullptr) return;
  ui::ScreenObject& object = ui::FindObject(*current, kStatusLineId);
  if (&object == &ui::SpareObject()) return;
  const StatusLine line = BuildStatusLine(page, ui::TextOf(object), StatusBlock(), formats::machine_config.Banen);
  const int16_t type = line.alarm ? ui::OBJ_BOX_RED_TEXT : ui::OBJ_BOX;
  if (object.type != type) {
    object.type = type;
    object.redraw = 1;
  }
  ui::SetObjectText(*current, kStatusLineId, line.text);
  if (object.redraw != 0) object.redraw = 1;
  ui::DrawTable(*current);
}

void SendQueuedCommand() {
  CommandSlot& slot = command_slot;
  switch (slot.kind) {
    case QueueKind::Command:
    case QueueKind::Set:
    case QueueKind::Clear:
    case QueueKind::BucketCommand: {
      const uint8_t c = slot.kind == QueueKind::BucketCommand ? selected_bucket_byte : slot.c;
      if (SendCommandWithRetry(slot.a, slot.b, c, 0, 2) != 0) {
        slot.pending = 0;
        // The packed counter's reset of lane A (action 8) or B (action 9).
        if (slot.kind == QueueKind::Command && slot.a == protocol::kCmdAction && (slot.b == 8 || slot.b == 9))
          watch.reset_sent_ms[slot.b == 9 ? 1 : 0] = platform::MonotonicMs();
      } else {
        TakeLinkErrorPath();
      }
      break;
    }
    case QueueKind::ReadSettings:
      slot.pending = 0;
      if (ReadBlock6() == 0) {
        TakeLinkErrorPath();
      } else {
        SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);  // the block was the whole answer
      }
      break;
    case QueueKind::WriteValue:
    case QueueKind::WriteConfig: {
      const uint8_t command =
          slot.kind == QueueKind::WriteValue ? protocol::kCmdWriteValue : protocol::kCmdWriteConfig;
      if (poll_state.write_acknowledged != 0) {
        // Executed; the writer takes the acknowledgement on its next look.
        SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
      } else {
        SendCommandFrame(command, slot.b, 0, slot.value);
        last_frame_was_write = true;
      }
      break;
    }
  }
}

// The unit asks for the program. A program file that cannot be read drops
// the selection, so that the unit's next request is answered with "none";
// a line that lost the transfer keeps it, and the unit's next request (or
// the next choice of the operator) brings the program again.
void DeliverProgram() {
  const ProgramTransfer transfer = SendProgram();
  NoteTransfer(delivery, transfer);
  if (transfer == ProgramTransfer::NoProgramFile) {
    formats::save_record.SetProgramSelected(false);
    formats::save_changed = 1;
  }
}

// The operator's choice never reached the unit (14 (9, 1) was dropped while
// the link was down): tell it now, so that it asks for the program.
void TellUnitOfProgram() {
  const bool acknowledged = SendCommandWithRetry(protocol::kCmdClear, 9, 1, 0, 2) != 0;
  NoteUnitToldResult(delivery, acknowledged);
  if (!acknowledged) TakeLinkErrorPath();
}

void SendNextFrame() {
  ForgetWriteAnswer();
  const uint8_t requests = StatusByte(st::kRequestByte) & 0x82;
  if (requests == 0x02) {
    UploadParameters();
    SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    return;
  }
  const bool selected = formats::save_record.ProgramSelected();
  if (requests == 0x80 && !selected) {
    SendCommandFrame(protocol::kCmdSet, 9, 1, 0);
    return;
  }
  const ProgramStep step = selected ? NoteUnitReply(delivery, (requests & 0x80) != 0) : ProgramStep::None;
  if (step == ProgramStep::Send && requests == 0x80) {
    DeliverProgram();
  } else if (command_slot.pending != 0) {
    // Also while the unit asks for a program the console gave up on: the
    // operator's commands (a new choice among them) still go.
    SendQueuedCommand();
  } else if (step == ProgramStep::TellUnit) {
    TellUnitOfProgram();
  } else {
    SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
  }
}

}  // namespace

bool HandleReply(const ReceivedReply& received) {
  switch (received.state) {
    case RX_WAITING:
      if (received.count < static_cast<int16_t>(protocol::kBlockFrameSize)) return true;
      break;
    case RX_FULL_AT_TIMEOUT:
      ++link_counters.full;
      break;
    case RX_ONE_SHORT:
      poll_state.resend = 1;
      return true;
    case RX_TIMEOUT:
    case RX_LINE_ERROR:
    case RX_OVERFLOW:
      TakeLinkErrorPath();
      return false;
  }
  const std::span<const uint8_t> reply = received.bytes;
  if (reply.size() < protocol::kBlockFrameSize || !BlockChecksumOk(reply.first(protocol::kBlockFrameSize))) {
    ++link_counters.chck;
    TakeLinkErrorPath();
    return false;
  }
  if (poll_state.link_down != 0 && watch.link_was_up)
    machine_events::Announce(machine_events::LinkChanged{platform::CalendarMs(), true});
  watch.link_was_up = true;
  poll_state.link_down = 0;
  ShowStatusLineRecovered();
  if (reply[0] != protocol::kBlockStart || reply[1] != protocol::kBlockStatus ||
      reply[3] != static_cast<uint8_t>(poll_state.page_requested)) {
    ++link_counters.stat;
    TakeLinkErrorPath();
    return false;
  }
  AnswerTakenUp();
  std::copy_n(reply.begin() + protocol::kBlockDataOffset, protocol::kBlockDataSize, StatusBlock().begin());
  if ((last_frame_was_write || ack_in_next_status) && command_slot.pending != 0 &&
      StatusByte(st::kAckByte) == (command_slot.kind == QueueKind::WriteValue ? protocol::kCmdWriteValue
                                                                              : protocol::kCmdWriteConfig))
    poll_state.write_acknowledged = 1;
  poll_state.status_received = 1;

  const int page = poll_state.page_requested;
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
  CheckProtocolVersion();
  // A live page polled between the pages of a screen that shows page 1
  // keeps the counts and the packs; the screen's status line and the alarms stay
  // with the page the screen shows, so that neither changes with each reply
  // (the accumulator fault shows on page 0 alone).
  const bool between = page == 0 && poll_state.page_wanted == 1 && poll_state.live_between != 0;
  if (!between) {
    BuildStatusLineOfCurrentScreen(page);
    AnnounceAlarms(page);
  }
  SendNextFrame();
  return true;
}

namespace {

void PollTurn() {
  if (formats::save_changed != 0) {
    formats::WriteSaveFile();
  } else if (log_flush_mark != 0 && formats::machine_config.McBakLog != 0) {
    FlushWeighingLog();
  }
  if (formats::switches.LinkEnabled == 0) return;
  ServiceSerial();
  if (poll_state.resend != 0) {
    SerialResync();
    SendCommandFrame(protocol::kCmdPoll, static_cast<uint8_t>(poll_state.page_requested), 0, 0);
    ForgetWriteAnswer();
    poll_state.resend = 0;
    return;
  }
  if (WriteAnsweredWithAckByte()) {
    // The acknowledgement byte is the unit's whole answer to the write; the
    // status block it executed the value in comes with the next poll.
    AnswerTakenUp();
    SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    last_frame_was_write = false;
    ack_in_next_status = true;
    return;
  }
  if (!AnswerOutstanding() && SerialRxState() == RX_WAITING) {
    // The unit's whole answer (an acknowledgement, a requested block) has
    // been taken up: nothing more is coming, so poll again at once rather
    // than wait for a silence that would look like a broken link.
    SendCommandFrame(protocol::kCmdPoll, 0, 0, 0);
    ForgetWriteAnswer();
    return;
  }
  HandleReply(ReceivedReply{SerialRxState(), SerialReceivedCount(),
                            std::span<const uint8_t>(SerialReceiveBuffer(), protocol::kReplyBufferSize)});
}

}  // namespace

void RequestStatusPage(int16_t page) {
  poll_state.status_received = 0;
  poll_state.page_wanted = page;
  poll_state.live_between = 0;
}

void RequestLivePageOnceSystemValuesIn() {
  if (poll_state.page_requested == 1 && poll_state.status_received != 0) RequestStatusPage(0);
}

void RequestPageOneBesideLive() {
  RequestStatusPage(1);
  poll_state.live_between = 1;
}

int16_t PageOfNextPoll() {
  if (poll_state.log_record_wanted != 0) return 2;
  // The screens that show page 1 get it every other poll: the live page
  // between keeps every pack's count and weight, which the unit shows for
  // the last pack of a lane alone.
  if (poll_state.live_between != 0 && poll_state.page_wanted == 1 && poll_state.page_requested == 1) return 0;
  return poll_state.page_wanted;
}

bool UnitHasAnswered() { return watch.link_was_up; }
bool LiveValuesKnown() { return watch.counts_known; }

ProgramDelivery ProgramDeliveryState() { return delivery.state; }
void ProgramChosen() { NoteProgramChosen(delivery); }
void ProgramRequestNotSent() { NoteUnitNotTold(delivery); }

void ShowDeliveredWeight(uint16_t weight, const char* lane_label) {
  ui::BuildWeightFormat(formats::machine_config.Lbs != 0);
  const auto& config = formats::machine_config;
  ui::ScreenTable& main_table = screens::MainScreenTable();
  ui::SetObjectText(main_table, 126,
                    FormatDeliveredWeight(weight, Pounds(), gram_weights != 0, config.Afronden != 0, config.IJkeenheid));
  ui::SetObjectText(main_table, 127, lane_label);
}

void PollHook() {
  if (poll_state.busy != 0) return;
  poll_state.busy = 1;
  PollTurn();
  poll_state.busy = 0;
}

void StartStatusPolling() {
  // Down from the start until the first good reply; a command queued in the
  // first seconds waits for that reply rather than being refused.
  poll_state.link_down_since_ms = platform::MonotonicMs();
  RequestStatusPage(1);
  ui::SetPollHook(PollHook);
}

}  // namespace unit_link
