// The status poll: the engine of the link to the weighing unit, run as the
// keyboard reader's poll hook on every turn of every key wait. Each call does
// one short step: when the reply to the last frame is complete it checks it,
// takes the unit's status block, fills the live values and tells the screens'
// presenters what changed, and sends exactly one new frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/live_values.h"
#include "link/program_delivery.h"
#include "link/reply_receiver.h"
#include "link/status_block.h"

namespace unit_link {

class CommandQueue;
class LinkTransfer;
struct PollLane;
class ProgramSender;
class SerialLink;

struct PollState {
  int16_t busy = 0;
  int16_t resend = 1;          // the next call resynchronises and polls again
  int16_t link_down = 1;       // no command can be queued before the first good reply
  int64_t link_down_since_ms = 0;  // monotonic time the link went down (polling began)
  int16_t page_wanted = 1;     // the page the screen shown wants (0 or 1)
  int16_t page_requested = 0;  // the page of the last poll request sent
  int16_t status_received = 0;
  int16_t live_between = 0;       // page 1 is polled in turns with page 0 (the bucket screens)
  int16_t log_record_wanted = 0;  // the next poll asks for page 2, the weighing-log record
  int16_t write_acknowledged = 0;  // the unit executed the pending value write
  int16_t last_count_a = 0;
  int16_t last_count_b = 0;
  int16_t pending_overweight = -1;
  uint32_t total_at_last_fetch = 0;
};

// A reply as the receiver holds it when a turn of the poll looks at it.
struct ReceivedReply {
  RxState state = RX_WAITING;
  int16_t count = 0;               // bytes received
  std::span<const uint8_t> bytes;  // the reply buffer
};

class StatusPoll {
 public:
  StatusPoll(LinkTransfer& transfer, CommandQueue& queue, ProgramSender& programs);
  StatusPoll(const StatusPoll&) = delete;
  StatusPoll& operator=(const StatusPoll&) = delete;

  const PollState& state() const { return state_; }
  // The status block of the last good status reply.
  UnitStatus& status() { return status_; }

  // Polling begins: asks first for status page 1 (the unit's system values);
  // the link counts as down from now until the first good reply.
  void Start();
  // One step of the engine; a call made while one runs returns at once.
  void Turn();

  // The turn's step for a reply: once it is complete, checks it, takes the
  // status block, runs the page's steps, builds the status line and sends the
  // next frame. Returns false when the reply took the link-error path.
  bool HandleReply(const ReceivedReply& received);

  // Asks for a status page with the next poll request.
  void RequestStatusPage(int16_t page);
  // The screens over the main screen poll the live page (0) once the unit's
  // system values (page 1, asked for first) have arrived.
  void RequestLivePageOnceSystemValuesIn();
  // Asks for page 1 in turns with the live page 0: the system and bucket
  // values for the Info window and the bucket screens, while the packs are
  // still counted and weighed (the unit shows the weight of a lane's last
  // pack alone, so a pack not seen on page 0 has none).
  void RequestPageOneBesideLive();
  // The page the next poll request asks for: the weighing-log record when
  // one is owed, else the wanted page (or page 0 between the bucket pages).
  int16_t PageOfNextPoll() const;
  // A poll request for `page` went out: its reply must be that page.
  void PollRequestSent(int16_t page) { state_.page_requested = page; }

  // Whether the unit executed the value write waiting in the queue.
  bool WriteAcknowledged() const { return state_.write_acknowledged != 0; }
  void ForgetWriteAcknowledgement() { state_.write_acknowledged = 0; }

  // The unit has sent a good status reply since start-up (hand or automatic
  // operation and its alarms are then known), and its live page (the set
  // weight and the counters).
  bool UnitHasAnswered() const { return watch_.link_was_up; }
  bool LiveValuesKnown() const { return watch_.counts_known; }

  // Whether the program the main screen shows has reached the unit.
  ProgramDelivery DeliveryState() const { return delivery_.state; }
  // The operator started a program; the main screen calls it before it
  // queues 14 (9, 1), and ProgramRequestNotSent when that did not go out.
  void ProgramChosen() { NoteProgramChosen(delivery_); }
  void ProgramRequestNotSent() { NoteUnitNotTold(delivery_); }
  // The target of the program restored at start-up, which the unit may run
  // already.
  void NoteProgramTarget(uint16_t target, bool accumulation) {
    live_.program_target.Set(target);
    live_.program_accumulation.Set(accumulation);
  }
  // The unit runs with a set weight other than the target of the program it
  // was given (or that ran before the start): someone switched programs at
  // the unit. Not while the unit is still to take a program, or is away.
  bool UnitRunsAnotherProgram() const;

  // What the unit has told so far, each value with whether it came yet.
  const LiveValues& live() const { return live_; }
  void ClearOverweightStatistics() { live_.overweight_statistics = OverweightStatistics{}; }

 private:
  // What the poll tells the machine's event subscribers. Counting starts at
  // the first live reply: the unit's counters then already hold whatever it
  // packed before the console came up, which are no packs of this console's
  // record.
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

  int64_t NowMs();
  int64_t CalendarMs();
  void ForgetWriteAnswer();
  bool WriteAnsweredWithAckByte() const;
  void MarkValuesStaleWhenLinkStaysDown();
  void TakeLinkErrorPath();
  void AnnounceLaneCount(const PollLane& lane, uint16_t count, uint16_t last_count, uint16_t set_weight);
  void RunLaneSteps(const PollLane& lane, uint16_t set_weight);
  void CountPendingOverweight();
  void FetchMachineDataWhenDue(uint32_t total);
  void AnnounceHandMode();
  void AnnounceAlarms(int page);
  void RunPage0Steps();
  void RunPage1Steps();
  void RunPage2Steps();
  void SendQueuedCommand();
  void DeliverProgram();
  void TellUnitOfProgram();
  void SendNextFrame();
  void PollTurn();

  LinkTransfer& transfer_;
  SerialLink& serial_;
  CommandQueue& queue_;
  ProgramSender& programs_;
  PollState state_;
  UnitStatus status_;
  EventWatch watch_;
  // Whether the program the console shows has reached the unit.
  DeliveryWatch delivery_;
  std::array<RateRing, 2> rates_;  // lanes A and B
  LiveValues live_;
  // The unit's acknowledgement byte says only that *a* write was executed,
  // and the unit keeps it set for a while. It counts only in the answer to
  // one of our write frames, so a late answer to an earlier write never
  // stands in for the next one; once it came, the write is not sent again.
  bool last_frame_was_write_ = false;
  // A unit may answer a write frame with the acknowledgement byte 0xA5
  // alone; whether it executed the value then shows in byte 23 of the status
  // block that answers the poll sent right after it, and only there.
  bool ack_in_next_status_ = false;
};

// The console's poll, for the screens and the console's loop.
const PollState& ConsolePollState();
void RequestStatusPage(int16_t page);
void RequestLivePageOnceSystemValuesIn();
void RequestPageOneBesideLive();
bool UnitHasAnswered();
bool LiveValuesKnown();
// Whether the link is down now (no good reply since the last lost one).
bool LinkIsDown();
ProgramDelivery ProgramDeliveryState();
void ProgramChosen();
void ProgramRequestNotSent();
void NoteProgramTarget(uint16_t target, bool accumulation);
bool UnitRunsAnotherProgram();
const LiveValues& CurrentLiveValues();
const OverweightStatistics& CurrentOverweightStatistics();
void ClearOverweightStatistics();

// Starts the poll engine, asking first for status page 1 (the unit's system
// values). The console's loop (app) runs a turn of it on every turn of the
// key wait.
void StartStatusPolling();
// One step of the console's poll engine.
void PollHook();

}  // namespace unit_link
