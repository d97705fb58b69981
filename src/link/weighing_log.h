// The weighing log: one 69-byte record for every completed weighing the unit
// reports on status page 2, written into the ring file c:\LOGGING.vxw. Used
// when the machine configuration asks for it (McBakLog); the -l switch
// decides whether page 2 is ever asked for.
//
// Every record stays where it was written, at slot x 69: the file is made
// whole before it is first used, is never truncated, and a flush only puts
// the latest record once more into its own slot, so a console stopped at any
// moment leaves every record written before intact.
#pragma once

#include <cstdint>

namespace unit_link {

// Set after a record was written (after every record, or only when the ring
// wraps with FlashOnly); the console's loop then flushes the log on a turn
// that has no save file to write.
bool WeighingLogFlushDue();

// Start-up, when McBakLog is on: opens the log for update, or makes it
// (1000 filler records) and ends the console asking for a restart.
void OpenWeighingLog();
// A page-2 reply: the record at the next slot of the ring.
void WriteLogRecord();
// Puts the log on the disk: closes it, opens it again and writes the latest
// record once more, into its own slot.
void FlushWeighingLog();
// Program end.
void CloseWeighingLog();

}  // namespace unit_link
