// The status poll: the engine of the link to the weighing unit, run as the
// keyboard reader's poll hook on every turn of every key wait. Each call does
// one short step: when the reply to the last frame is complete it checks it,
// takes the unit's status block, writes the live values into the screens,
// builds the status line, and sends exactly one new frame.
#pragma once

#include <cstdint>
#include <span>

#include "link/program_delivery.h"
#include "link/reply_receiver.h"

namespace unit_link {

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
  int16_t to_pack_a = 0;
  int16_t to_pack_b = 0;
  int16_t to_pack_known = 0;  // to_pack_a/b hold what the unit reported, not the start's 0
  uint16_t set_weight = 0;  // page 0 word 76, the set weight the unit runs with
  int16_t pending_overweight = -1;
  uint32_t total_at_last_fetch = 0;
};

extern PollState poll_state;

// 1 when the current program counts weights in grams, 0 for an accumulation
// program (1/32 kg).
extern int16_t gram_weights;

// Asks for a status page with the next poll request.
void RequestStatusPage(int16_t page);
// The screens over the main screen poll the live page (0) once the unit's
// system values (page 1, asked for first) have arrived.
void RequestLivePageOnceSystemValuesIn();

// Asks for page 1 in turns with the live page 0: the system and bucket
// values for the Info window and the bucket screens, while the packs are
// still counted and weighed (the unit shows the weight of a lane's last pack
// alone, so a pack not seen on page 0 has none).
void RequestPageOneBesideLive();
// The page the next poll request asks for: the weighing-log record when one
// is owed, else the wanted page (or page 0 between the bucket pages).
int16_t PageOfNextPoll();

// The unit has sent a good status reply since start-up (hand or automatic
// operation and its alarms are then known), and its live page (the set
// weight and the counters).
bool UnitHasAnswered();
bool LiveValuesKnown();

// Whether the program the main screen shows has reached the unit.
ProgramDelivery ProgramDeliveryState();
// The operator started a program; the main screen calls it before it
// queues 14 (9, 1), and ProgramRequestNotSent when that did not go out.
void ProgramChosen();
void ProgramRequestNotSent();

// Installs the poll engine as the keyboard reader's poll hook, asking first
// for status page 1 (the unit's system values).
void StartStatusPolling();
// One step of the engine; a call made while one runs returns at once.
void PollHook();

// A reply as the receiver holds it when a turn of the poll looks at it.
struct ReceivedReply {
  RxState state = RX_WAITING;
  int16_t count = 0;               // bytes received
  std::span<const uint8_t> bytes;  // the reply buffer
};

// The turn's step for a reply: once it is complete, checks it, takes the
// status block, runs the page's steps, builds the status line and sends the
// next frame. Returns false when the reply took the link-error path. The
// poll hands it the serial receiver's reply; it needs no serial line itself.
bool HandleReply(const ReceivedReply& received);

// Writes the weight of the last pack and its lane into the main screen.
void ShowDeliveredWeight(uint16_t weight, const char* lane_label);

}  // namespace unit_link
