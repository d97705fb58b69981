#include "link/program_delivery.h"

namespace unit_link {

void NoteProgramChosen(DeliveryWatch& watch) { watch = DeliveryWatch{ProgramDelivery::Pending, 0, true, false}; }

void NoteUnitNotTold(DeliveryWatch& watch) {
  if (watch.state == ProgramDelivery::Pending && !watch.program_sent) watch.unit_told = false;
}

ProgramStep NoteUnitReply(DeliveryWatch& watch, bool unit_asks) {
  if (unit_asks) {
    // The unit wants a program it does not have: a new request after the
    // last one was served, or the first one since start-up.
    if (watch.state == ProgramDelivery::Delivered || watch.state == ProgramDelivery::Unknown) {
      watch.state = ProgramDelivery::Pending;
      watch.attempts = 0;
    }
    watch.unit_told = true;
    watch.program_sent = false;
    if (watch.state == ProgramDelivery::GivenUp) return ProgramStep::None;
    if (watch.attempts >= kMostProgramAttempts) {
      watch.state = ProgramDelivery::GivenUp;
      return ProgramStep::None;
    }
    return ProgramStep::Send;
  }
  // The unit no longer asks after the block went: it took the program.
  if (watch.program_sent) {
    watch.state = ProgramDelivery::Delivered;
    watch.program_sent = false;
    watch.attempts = 0;
    return ProgramStep::None;
  }
  if (watch.state == ProgramDelivery::Pending && !watch.unit_told) {
    if (watch.attempts >= kMostProgramAttempts) {
      watch.state = ProgramDelivery::GivenUp;
      return ProgramStep::None;
    }
    return ProgramStep::TellUnit;
  }
  return ProgramStep::None;
}

void NoteTransfer(DeliveryWatch& watch, ProgramTransfer transfer) {
  ++watch.attempts;
  switch (transfer) {
    case ProgramTransfer::NoProgramFile:
      watch.state = ProgramDelivery::GivenUp;
      watch.program_sent = false;
      return;
    case ProgramTransfer::NotAnnounced:
      watch.program_sent = false;
      return;
    case ProgramTransfer::MachineDataNotAnnounced:
    case ProgramTransfer::Sent:
      watch.program_sent = true;
      return;
  }
}

void NoteUnitToldResult(DeliveryWatch& watch, bool acknowledged) {
  if (acknowledged) {
    watch.unit_told = true;
  } else {
    ++watch.attempts;
  }
}

}  // namespace unit_link
