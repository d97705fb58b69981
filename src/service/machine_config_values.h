// The machine configuration's own fields by their page names, with their
// values, for the audit trail (the values derived for the unit are left
// out: they follow from these).
#pragma once

#include <vector>

#include "link/machine_events.h"
#include "formats/machine_config.h"

namespace service {

std::vector<machine_events::NamedValue> MachineConfigValues(const formats::MachineConfig& config);

}  // namespace service
