// The audit trail: who changed what on the machine, in production.db beside
// the production record. Entries are only ever added: triggers refuse to
// change or remove one, and each entry carries a SHA-256 over the hash of
// the entry before it and its own content, so that an entry edited, removed
// from the middle or slipped in afterwards breaks the chain that Verify
// walks.
//
// An entry names the time, the access level used (operator, access code,
// service password), the action, what it acted on, and the old and new
// value of every field it changed; with named users on, also who acted
// (kept in a table of its own, audit_users, so that a record written before
// users were kept keeps its shape and is only added to).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  // Who acted (a user's name, "console", "remote:<name>"); empty for an
  // entry written while named users were off, or before the console knew
  // them.
  std::string user{};
};

// The hash of an entry: SHA-256 over the previous entry's hash (32 bytes)
// and the entry's content, each text written as its length, ':' and its
// bytes, so that no two contents run together the same way. An entry that
// names a user has it hashed after its changes, under the word "user"; one
// without is hashed as entries were before users were kept, so that a
// trail written then still verifies, and a user taken off an entry breaks
// its hash.
platform::Sha256Digest EntryHash(const AuditEntry& entry);

// The tables and their triggers.
bool CreateAuditTables(platform::SqlDatabase& db);

struct ChainCheck {
  bool intact = true;
  int64_t entries = 0;
  int64_t first_bad_seq = 0;  // 0 when intact
  std::string problem;
  bool anchored = false;      // an anchor was found and compared
};

// The chain alone cannot show entries removed from its end: what is left is
// a whole chain. The anchor is a second copy of its head, kept in a file of
// its own beside the database (the database's name with this suffix) and
// rewritten after every commit that added entries. An anchor that names
// more entries than the trail holds, or another hash for its last one,
// shows a removal. It lags the database by at most the one commit a kill
// interrupted, which the check allows.
inline constexpr const char* kAuditAnchorSuffix = "-anchor";

struct AuditAnchor {
  int64_t entries = 0;
  std::string head_hash;  // hex, the hash of entry `entries`
};

std::string AuditAnchorText(const AuditAnchor& anchor);
// nullopt for a text that is not an anchor.
std::optional<AuditAnchor> ParseAuditAnchor(std::string_view text);

class AuditTrail {
 public:
  explicit AuditTrail(platform::SqlDatabase& db) : db_(db) {}

  // Adds the entry after the last one (within the caller's transaction);
  // fills in its seq and hashes.
  bool Append(AuditEntry& entry);
  // The entries whose time lies in [from_ms, to_ms), in order.
  std::vector<AuditEntry> Entries(int64_t from_ms = INT64_MIN, int64_t to_ms = INT64_MAX);
  // Walks the chain; with an anchor, also checks that nothing after it was
  // removed. A trail that cannot be read whole is not intact.
  ChainCheck Verify(const std::optional<AuditAnchor>& anchor = std::nullopt);
  // The head as the last append left it (or as the database has it).
  std::optional<AuditAnchor> Head();

  // The first read that failed, empty when none did.
  const std::string& ReadError() const { return read_error_; }

 private:
  bool LoadTail();
  bool HasUsersTable();
  bool NextRow(platform::SqlStatement& query);

  platform::SqlDatabase& db_;
  std::optional<int64_t> last_seq_;
  std::string last_hash_;
  std::string read_error_;
};

// The audit entry for an event, if the event is one the trail keeps.
std::optional<AuditEntry> AuditEntryFor(const machine_events::Event& event);

}  // namespace record
