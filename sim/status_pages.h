// The 128 data bytes of a status block (block type 3). Bytes 0..33 mean the
// same on every page; page 0 carries the production values, page 1 the unit's
// system and per-bucket values, page 2 the record of the last weighing.
#pragma once

#include "machine_state.h"

namespace sim {

constexpr int kStatusPageCount = 3;

DataBlock encode_status_page(const MachineState& state, int page);

// A bucket's converter count for a weight in grams, as the calibration
// screen shows it (card zero 25 counts, 3955 counts at 7100 g).
int16_t grams_to_converter_counts(int32_t grams);

}  // namespace sim
