// Loading, saving and sending the machine configuration: c:\vxwork\mach.cfg
// read into the record and the configuration pages, written from the pages,
// and sent to the weighing unit as machine words.
#pragma once

#include <cstdint>
#include <string>

#include "formats/machine_config.h"

namespace service {

// Reads c:\vxwork\mach.cfg into the record and the configuration pages,
// reports and replaces a zero span, derives the unit's values and adjusts the
// screens to the configuration. A missing file keeps the record as it is; a
// damaged one ends the console.
void LoadMachineConfig();

// Writes the file from the values on the configuration pages, then loads it
// again so that the record, the derived values and every screen follow it.
// A failed write ends the console.
void SaveMachineConfig();

// Sends the record and the derived values to the weighing unit as machine
// words, each waiting until the unit has executed it. Stops at the first word
// that was not executed and, once the display is up, tells the operator
// which one (and names it in `not_sent` when given); 1 when every word was
// executed, 0 otherwise.
// A send that does not end with every word executed (stopped at a word, or
// the console ended half-way) leaves a mark in the working directory, which
// the next full send removes.
int16_t SendMachineConfig(std::string* not_sent = nullptr);

// At start-up, after the main screen is drawn: when the last send did not
// finish, the unit may run with a configuration that is neither the old one
// nor the new. The audit trail is told, and the operator is asked whether
// to send the configuration again.
void OfferUnfinishedConfigurationSend();

}  // namespace service
