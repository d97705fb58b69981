// The link as one object: the serial driver, the transfers, the program
// sender, the status poll and the command queue, over one port. The console
// has one, on the platform's serial port and clock, with the key wait as the
// wait of its screens; tests build their own over a scripted unit.
#pragma once

#include "link/command_queue.h"
#include "link/link_port.h"
#include "link/link_transfer.h"
#include "link/program_transfer.h"
#include "link/serial_link.h"
#include "link/status_poll.h"

namespace unit_link {

struct Link {
  Link(LinkPort& port, OperatorWait& wait)
      : serial(port), transfer(serial), programs(transfer), poll(transfer, queue, programs), queue(poll, wait, port) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  SerialLink serial;
  LinkTransfer transfer;
  ProgramSender programs;
  StatusPoll poll;
  CommandQueue queue;
};

// The console's link.
Link& ConsoleLink();
// Closes the console's port and starts its link afresh, as at start-up (for
// tests that run several sessions in one process).
void ResetConsoleLink();
// How the screens wait for their commands: the console's key wait, given at
// start-up (nullptr: the link's own wait, which turns the poll and sleeps on
// the port, and reads no key).
void UseOperatorWait(OperatorWait* wait);

// Opens COM1 or COM2 for the console's link (a second call closes and
// reopens). A device that cannot be opened ends the console with an error
// stop naming it.
void SerialOpen();
// Gives the port back, restoring its settings; nothing when not open.
void SerialClose();
bool SerialIsOpen();

}  // namespace unit_link
