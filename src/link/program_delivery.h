// Whether the program the console shows has reached the weighing unit. The
// unit asks for its program (status byte 3 bit 0x80) and takes it as a
// program block after command 9; a noisy line can lose the announcement,
// its acknowledgement or the block. The operator's choice is kept through
// such losses: the console sends the program again each time the unit asks,
// a bounded number of times, and says on the main screen while it is not
// there and when it gave up. These are the rules, free of the line; the
// status poll applies them.
#pragma once

#include <cstdint>

namespace unit_link {

enum class ProgramDelivery : int16_t {
  Unknown,    // restored at start-up, and the unit has not asked since
  Pending,    // chosen, or asked for, and not yet taken by the unit
  Delivered,  // the unit took the program and stopped asking
  GivenUp,    // the transfer failed kMostProgramAttempts times, or the file is gone
};

// Transfers (and requests to the unit to ask for the program) tried for one
// choice before the console gives up. A failed try costs two silences of
// about 1.15 s; five ride out a line that loses half its replies.
constexpr int16_t kMostProgramAttempts = 5;

enum class ProgramTransfer {
  NoProgramFile,             // the program file cannot be read: nothing went
  NotAnnounced,              // command 9 was not acknowledged: nothing went
  MachineDataNotAnnounced,   // the program went, command 15 was not acknowledged
  Sent,                      // the program and its machine data (or 13 (9, 1)) went
};

// What the poll does for the program after a good status reply.
enum class ProgramStep {
  None,
  Send,      // send the program (the unit asks for it)
  TellUnit,  // send 14 (9, 1): the unit was never told of the choice
};

struct DeliveryWatch {
  ProgramDelivery state = ProgramDelivery::Unknown;
  int16_t attempts = 0;       // tries since the choice or the unit's new request
  bool unit_told = true;      // the unit heard 14 (9, 1) for this choice
  bool program_sent = false;  // the last try put the program block on the line
};

// The operator started a program; the main screen then queues 14 (9, 1).
void NoteProgramChosen(DeliveryWatch& watch);
// The queued 14 (9, 1) did not go out (the link was down).
void NoteUnitNotTold(DeliveryWatch& watch);
// A good status reply while a program is selected; `unit_asks`: its
// request bit 0x80 is set.
ProgramStep NoteUnitReply(DeliveryWatch& watch, bool unit_asks);
// The outcome of a transfer the poll made after ProgramStep::Send.
void NoteTransfer(DeliveryWatch& watch, ProgramTransfer transfer);
// The outcome of 14 (9, 1) sent after ProgramStep::TellUnit.
void NoteUnitToldResult(DeliveryWatch& watch, bool acknowledged);

}  // namespace unit_link
