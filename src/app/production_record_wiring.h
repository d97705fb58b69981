// The production record of this console run: $ZELO_ROOT/vxwork/production.db,
// subscribed to the machine events from start-up until the exit duties.
#pragma once

#include "record/production_record.h"

namespace app {

// Starts the record's writer and subscribes it; registers its stop as an
// exit function, so that what is still in memory is written when the
// console ends (also through the error stop).
void StartProductionRecord();

// The record, or nullptr before it started.
record::ProductionRecord* ProductionRecordOfThisRun();

}  // namespace app
