// The audit trail: who changed what on the machine, in production.db beside
// the production record. Entries are only ever added: triggers refuse to
// change or remove one, and each entry carries a SHA-256 over the hash of
// the entry before it and its own content, so that an entry edited, removed
// from the middle or slipped in afterwards breaks the chain that Verify
// walks.
//
// An entry names the time, the access level used (operator, access code,
// service password), the action, what it acted on, and the old and new
// value of every field it changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/machine_events.h"
#include "platform/sha256.h"
#include "platform/sqlite_database.h"

namespace record {

struct AuditEntry {
  int64_t seq = 0;  // 1, 2, 3, ... without gaps
  int64_t time_ms = 0;
  std::string access;
  std::string action;
  std::string subject;
  std::vector<machine_events::FieldChange> changes;
  std::string previous_hash;  // hex; 64 zeros before the first entry
  std::string hash;           // hex
};

// The hash of an entry: SHA-256 over the previous entry's hash (32 bytes)
// and the entry's content, each text written as its length, ':' and its
// bytes, so that no two contents run together the same way.
platform::Sha256Digest EntryHash(const AuditEntry& entry);

// The tables and their triggers.
bool CreateAuditTables(platform::SqlDatabase& db);

struct ChainCheck {
  bool intact = true;
  int64_t entries = 0;
  int64_t first_bad_seq = 0;  // 0 when intact
  std::string problem;
};

class AuditTrail {
 public:
  explicit AuditTrail(platform::SqlDatabase& db) : db_(db) {}

  // Adds the entry after the last one (within the caller's transaction);
  // fills in its seq and hashes.
  bool Append(AuditEntry& entry);
  // The entries whose time lies in [from_ms, to_ms), in order.
  std::vector<AuditEntry> Entries(int64_t from_ms = INT64_MIN, int64_t to_ms = INT64_MAX);
  ChainCheck Verify();

 private:
  bool LoadTail();

  platform::SqlDatabase& db_;
  std::optional<int64_t> last_seq_;
  std::string last_hash_;
};

// The audit entry for an event, if the event is one the trail keeps.
std::optional<AuditEntry> AuditEntryFor(const machine_events::Event& event);

}  // namespace record
