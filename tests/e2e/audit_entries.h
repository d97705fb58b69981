// The audit trail a console run left in its production.db, read as a report
// reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"

namespace e2e {

inline std::vector<record::AuditEntry> AuditEntries(const ConsoleSession& session) {
  std::string error;
  auto db = platform::SqlDatabase::Open(session.VxworkFile("production.db"), platform::SqlDatabase::Mode::ReadOnly,
                                        error);
  if (db == nullptr) {
    ADD_FAILURE() << "production.db: " << error;
    return {};
  }
  return record::AuditTrail(*db).Entries();
}

}  // namespace e2e
