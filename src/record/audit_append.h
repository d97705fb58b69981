// One audit entry written by a program other than the running console
// (`zelo --add-user` on an unattended install): the record opened, the entry
// appended and committed, and the anchor beside the record moved on, as the
// console's production record does after each of its commits. The caller
// holds the state directory's lock, so no console writes meanwhile.
#pragma once

#include <string>

#include "record/audit_trail.h"

namespace record {

// Empty text, or why the entry could not be written.
std::string AppendAuditEntry(const std::string& database_path, AuditEntry entry);

}  // namespace record
