// A program record's fields by name with their stored values, as the audit
// trail names them when a program is created or edited.
#pragma once

#include <vector>

#include "formats/weighing_program.h"
#include "link/machine_events.h"

namespace screens {

std::vector<machine_events::NamedValue> ProgramFieldValues(const formats::WeighingProgram& program);

}  // namespace screens
