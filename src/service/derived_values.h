// The values the weighing unit gets from the calibration constants of the
// configuration: reference weight, tare step and converter zero expressed in
// converter counts (most of them scaled by 128, the unit's fixed point).
#pragma once

#include "formats/machine_config.h"

namespace service {

// Recomputes D22 .. D39 of the record from its spans, reference weight, tare
// step, converter zero and highest tare. Uses nothing but the record.
void ComputeDerivedValues(formats::MachineConfig& config);

}  // namespace service
