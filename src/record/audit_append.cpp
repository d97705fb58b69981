/*
 * Appends one audit entry from outside the running console: opens the record for writing, appends
 * inside a transaction that is rolled back if the append fails, commits, then rewrites the anchor
 * file from the trail's new head.
 */
#include "record/audit_append.h"

#include <cstdint>

#include "platform/files.h"
#include "record/production_store.h"

namespace record {

std::string AppendAuditEntry(const std::string& database_path, AuditEntry entry) {
  std::string error;
  auto store = ProductionStore::Open(database_path, ProductionStore::Access::Write, error);
  if (!store) return error;
  AuditTrail trail(store->Database());
  if (!store->Begin()) return database_path + ": " + store->LastError();
  if (!trail.Append(entry)) {
    const std::string why = database_path + ": " + store->LastError();
    store->Rollback();
    return why;
  }
  if (!store->Commit()) return database_path + ": " + store->LastError();
  // The head is read only after the commit, so the anchor never names an entry the database lacks.
  const auto head = trail.Head();
  if (!head) return database_path + ": the audit trail's head cannot be read";
  const std::string text = AuditAnchorText(*head);
  return platform::WriteFileAtomically(database_path + kAuditAnchorSuffix,
                                       {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace record
