/*
 * Keeps the hash-chained audit trail in SQLite and checks it. LoadTail reads the last seq and hash
 * once and caches them. Append then gives each new entry the next seq, the last hash as its
 * previous one, and its own hash from EntryHash. Entries reads entries back with their changes and
 * user, and Verify recomputes every link and compares the head with an optional anchor parsed by
 * ParseAuditAnchor. Failed reads collect in read_error_, which Verify turns into a verdict.
 * AuditEntryFor turns machine events into entries in UTF-8.
 */
#include "record/audit_trail.h"

#include <cstdio>
#include <type_traits>

#include "platform/outside_text.h"

namespace record {

namespace {

using platform::SqlStatement;

// Every table has update and delete triggers that abort, so rows can only be inserted;
// audit_changes keys on (seq, position) to keep each entry's changes in order.
constexpr const char* kAuditSchema = R"sql(
CREATE TABLE IF NOT EXISTS audit (
  seq INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,
  access TEXT NOT NULL,
  action TEXT NOT NULL,
  subject TEXT NOT NULL,
  previous_hash TEXT NOT NULL,
  hash TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS audit_by_time ON audit (time_ms);
CREATE TABLE IF NOT EXISTS audit_changes (
  seq INTEGER NOT NULL,
  position INTEGER NOT NULL,
  field TEXT NOT NULL,
  old_value TEXT NOT NULL,
  new_value TEXT NOT NULL,
  PRIMARY KEY (seq, position)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS audit_users (
  seq INTEGER PRIMARY KEY,
  user TEXT NOT NULL
);
CREATE TRIGGER IF NOT EXISTS audit_users_no_update BEFORE UPDATE ON audit_users
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_users_no_delete BEFORE DELETE ON audit_users
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_no_update BEFORE UPDATE ON audit
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_no_delete BEFORE DELETE ON audit
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_changes_no_update BEFORE UPDATE ON audit_changes
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_changes_no_delete BEFORE DELETE ON audit_changes
  BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
)sql";

// The previous hash given to the first entry: 64 '0' characters.
const std::string kNoHash(64, '0');

// Length-prefixed text: "abc" adds "3:abc" and an empty text adds "0:", so no two field sequences
// give the same bytes.
void AppendField(std::vector<uint8_t>& bytes, const std::string& text) {
  const std::string length = std::to_string(text.size()) + ":";
  bytes.insert(bytes.end(), length.begin(), length.end());
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// Two hex digits per byte, 32 bytes in all; any other length, or a pair sscanf cannot read as hex,
// gives nullopt.
std::optional<platform::Sha256Digest> DigestFromHex(const std::string& hex) {
  if (hex.size() != 64) return std::nullopt;
  platform::Sha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return std::nullopt;
    digest[i] = static_cast<uint8_t>(value);
  }
  return digest;
}

// Program 7 gives "PRG_07.USR".
std::string ProgramSubject(int program) {
  char name[16];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", program);
  return name;
}

}  // namespace

platform::Sha256Digest EntryHash(const AuditEntry& entry) {
  std::vector<uint8_t> bytes;
  // A previous_hash that is not 64 hex digits is hashed as 32 zero bytes.
  const auto previous = DigestFromHex(entry.previous_hash).value_or(platform::Sha256Digest{});
  bytes.insert(bytes.end(), previous.begin(), previous.end());
  AppendField(bytes, std::to_string(entry.seq));
  AppendField(bytes, std::to_string(entry.time_ms));
  AppendField(bytes, entry.access);
  AppendField(bytes, entry.action);
  AppendField(bytes, entry.subject);
  // The count goes before the changes, so where the changes end and the user part begins is fixed.
  AppendField(bytes, std::to_string(entry.changes.size()));
  for (const auto& change : entry.changes) {
    AppendField(bytes, change.field);
    AppendField(bytes, change.old_value);
    AppendField(bytes, change.new_value);
  }
  if (!entry.user.empty()) {
    AppendField(bytes, "user");
    AppendField(bytes, entry.user);
  }
  return platform::Sha256(bytes);
}

bool CreateAuditTables(platform::SqlDatabase& db) { return db.Execute(kAuditSchema); }

// Three entries with head H give "zelo audit anchor\nentries 3\nhead H\n", the form
// ParseAuditAnchor reads.
std::string AuditAnchorText(const AuditAnchor& anchor) {
  return "zelo audit anchor\nentries " + std::to_string(anchor.entries) + "\nhead " + anchor.head_hash + "\n";
}

std::optional<AuditAnchor> ParseAuditAnchor(std::string_view text) {
  constexpr std::string_view kTitle = "zelo audit anchor\nentries ";
  if (text.substr(0, kTitle.size()) != kTitle) return std::nullopt;
  text.remove_prefix(kTitle.size());
  AuditAnchor anchor;
  std::size_t at = 0;
  // At most 18 digits, which always fit in int64_t; a 19th digit is then not "\nhead " and the
  // text is rejected.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at < 18) {
    anchor.entries = anchor.entries * 10 + (text[at] - '0');
    ++at;
  }
  constexpr std::string_view kHead = "\nhead ";
  if (at == 0 || text.substr(at, kHead.size()) != kHead) return std::nullopt;
  text.remove_prefix(at + kHead.size());
  // Exactly 64 characters and a final newline must remain; anything after that newline rejects the
  // text.
  if (text.size() != 65 || text.back() != '\n') return std::nullopt;
  anchor.head_hash = std::string(text.substr(0, 64));
  if (!DigestFromHex(anchor.head_hash)) return std::nullopt;
  return anchor;
}

// Read steps hand read_error_ to the database, where ReadError and Verify later find it.
bool AuditTrail::NextRow(SqlStatement& query) { return db_.NextRow(query, read_error_); }

// Looks the table up in sqlite_master, since a record opened only for reading may have been
// written before audit_users existed.
bool AuditTrail::HasUsersTable() {
  SqlStatement query = db_.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'audit_users'");
  return NextRow(query);
}

std::optional<AuditAnchor> AuditTrail::Head() {
  // Loads the tail first, so the head is right even before any Append.
  if (!LoadTail()) return std::nullopt;
  return AuditAnchor{*last_seq_, last_hash_};
}

bool AuditTrail::LoadTail() {
  // The tail is read from the database only once; after that, only Append moves it.
  if (last_seq_) return true;
  SqlStatement query = db_.Prepare("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1");
  switch (query.Step()) {
    case SqlStatement::StepResult::Row:
      last_seq_ = query.Int(0);
      last_hash_ = query.Text(1);
      return true;
    case SqlStatement::StepResult::Done:
      // An empty trail starts at seq 0 with kNoHash, so the first Append gives seq 1.
      last_seq_ = 0;
      last_hash_ = kNoHash;
      return true;
    case SqlStatement::StepResult::Error:
      // Only the first error is kept.
      if (read_error_.empty()) read_error_ = db_.ErrorOf(query);
      return false;
  }
  return false;
}

bool AuditTrail::Append(AuditEntry& entry) {
  if (!LoadTail()) return false;
  // seq and previous_hash are set before hashing, because EntryHash covers both.
  entry.seq = *last_seq_ + 1;
  entry.previous_hash = last_hash_;
  entry.hash = platform::DigestHex(EntryHash(entry));
  SqlStatement insert = db_.Prepare(
      "INSERT INTO audit (seq, time_ms, access, action, subject, previous_hash, hash) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  insert.Bind(1, entry.seq)
      .Bind(2, entry.time_ms)
      .Bind(3, entry.access)
      .Bind(4, entry.action)
      .Bind(5, entry.subject)
      .Bind(6, entry.previous_hash)
      .Bind(7, entry.hash);
  // A failed insert returns false with the tail unmoved; rows already inserted stay until the
  // caller rolls back.
  if (!insert.Run()) return false;
  SqlStatement change = db_.Prepare(
      "INSERT INTO audit_changes (seq, position, field, old_value, new_value) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (std::size_t i = 0; i < entry.changes.size(); ++i) {
    change.Reset();
    // The position is the index in changes, which the ORDER BY position in Entries restores.
    change.Bind(1, entry.seq)
        .Bind(2, static_cast<int64_t>(i))
        .Bind(3, entry.changes[i].field)
        .Bind(4, entry.changes[i].old_value)
        .Bind(5, entry.changes[i].new_value);
    if (!change.Run()) return false;
  }
  if (!entry.user.empty()) {
    SqlStatement user = db_.Prepare("INSERT INTO audit_users (seq, user) VALUES (?1, ?2)");
    user.Bind(1, entry.seq).Bind(2, entry.user);
    if (!user.Run()) return false;
  }
  // Only now the tail moves: a failed append leaves it where the database
  // has it (the caller rolls back).
  last_seq_ = entry.seq;
  last_hash_ = entry.hash;
  return true;
}

std::vector<AuditEntry> AuditTrail::Entries(int64_t from_ms, int64_t to_ms) {
  std::vector<AuditEntry> entries;
  SqlStatement query = db_.Prepare(
      "SELECT seq, time_ms, access, action, subject, previous_hash, hash FROM audit "
      "WHERE time_ms >= ?1 AND time_ms < ?2 ORDER BY seq");
  query.Bind(1, from_ms).Bind(2, to_ms);
  SqlStatement changes = db_.Prepare(
      "SELECT field, old_value, new_value FROM audit_changes WHERE seq = ?1 ORDER BY position");
  // A record written before users were kept, opened only to be read, has
  // no table of them: its entries name none.
  const bool has_users = HasUsersTable();
  SqlStatement users;
  if (has_users) users = db_.Prepare("SELECT user FROM audit_users WHERE seq = ?1");
  while (NextRow(query)) {
    // Fields in AuditEntry's order: changes start empty and are filled below, then previous_hash
    // and hash follow.
    AuditEntry entry{query.Int(0), query.Int(1), query.Text(2), query.Text(3), query.Text(4), {}, query.Text(5),
                     query.Text(6)};
    // The change and user statements are reset and rebound for each entry, so one prepared
    // statement serves every entry.
    changes.Reset();
    changes.Bind(1, entry.seq);
    while (NextRow(changes))
      entry.changes.push_back({changes.Text(0), changes.Text(1), changes.Text(2)});
    if (has_users) {
      users.Reset();
      // seq is audit_users' primary key, so at most one name comes back.
      users.Bind(1, entry.seq);
      while (NextRow(users)) entry.user = users.Text(0);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

ChainCheck AuditTrail::Verify(const std::optional<AuditAnchor>& anchor) {
  ChainCheck check;
  // The chain must start at seq 1 after the 64-zero hash.
  int64_t expected_seq = 1;
  std::string previous = kNoHash;
  const auto fail = [&check](int64_t seq, std::string problem) {
    check.intact = false;
    check.first_bad_seq = seq;
    check.problem = std::move(problem);
  };
  const std::vector<AuditEntry> entries = Entries();
  if (!read_error_.empty()) {
    // What could be read says nothing about what could not: no verdict on
    // the chain, only the reason.
    check.entries = static_cast<int64_t>(entries.size());
    // With 5 entries read before a failure, entries is 5 and first_bad_seq is 6.
    fail(check.entries + 1, "cannot be read: " + read_error_);
    return check;
  }
  for (const AuditEntry& entry : entries) {
    ++check.entries;
    // After the first failure, entries are only counted, so first_bad_seq and problem name the
    // first break.
    if (!check.intact) continue;
    if (entry.seq != expected_seq) {
      fail(entry.seq, "entry " + std::to_string(expected_seq) + " is missing");
    } else if (entry.previous_hash != previous) {
      fail(entry.seq, "does not follow on the entry before it");
    } else if (platform::DigestHex(EntryHash(entry)) != entry.hash) {
      fail(entry.seq, "content does not match its hash (changed after it was written)");
    }
    expected_seq = entry.seq + 1;
    previous = entry.hash;
    // The entry at the anchor's count must carry the anchor's hash; entries beyond that count are
    // not checked against it.
    if (check.intact && anchor && entry.seq == anchor->entries && entry.hash != anchor->head_hash)
      fail(entry.seq, "is not the entry the anchor holds (the trail was rewritten from here)");
  }
  if (anchor) {
    check.anchored = true;
    // An anchor of 10 entries over a trail of 8 gives first_bad_seq 9; a trail longer than the
    // anchor passes.
    if (check.intact && anchor->entries > check.entries)
      fail(check.entries + 1, "missing: the anchor holds " + std::to_string(anchor->entries) +
                                  " entries, the trail ends after " + std::to_string(check.entries));
  }
  return check;
}

namespace {

// What the console names (program names, values typed on its screens) is
// code page 437; the trail keeps UTF-8, and its hashes cover that.
AuditEntry InUtf8(AuditEntry entry) {
  // access and action are left as they are; subject, user and every change are converted before
  // Append hashes them.
  entry.subject = platform::Utf8FromCodePage437(entry.subject);
  entry.user = platform::Utf8FromCodePage437(entry.user);
  for (auto& change : entry.changes) {
    change.field = platform::Utf8FromCodePage437(change.field);
    change.old_value = platform::Utf8FromCodePage437(change.old_value);
    change.new_value = platform::Utf8FromCodePage437(change.new_value);
  }
  return entry;
}

}  // namespace

std::optional<AuditEntry> AuditEntryFor(const machine_events::Event& event) {
  using namespace machine_events;
  auto entry = std::visit(
      [](const auto& e) -> std::optional<AuditEntry> {
        using E = std::decay_t<decltype(e)>;
        // Only these three events give entries; seq and both hashes are left for Append to fill.
        if constexpr (std::is_same_v<E, ServiceAction>) {
          return AuditEntry{0,  e.time_ms, AccessLevelName(e.access), ServiceKindName(e.kind), e.subject, e.changes,
                            "", "",        e.user};
        } else if constexpr (std::is_same_v<E, ProgramStarted>) {
          // A restored start gives no entry.
          if (e.restored) return std::nullopt;
          return AuditEntry{0,
                            e.time_ms,
                            AccessLevelName(e.access),
                            "program started",
                            ProgramSubject(e.program),
                            {{"buttonText", "", e.name}, {"targetWeight", "", std::to_string(e.set_weight)}},
                            "",
                            "",
                            e.user};
        } else if constexpr (std::is_same_v<E, NominalSet>) {
          return AuditEntry{0,
                            e.time_ms,
                            AccessLevelName(e.access),
                            "nominal changed",
                            ProgramSubject(e.program),
                            {{"nominal_g", std::to_string(e.old_nominal_g), std::to_string(e.nominal_g)}},
                            "",
                            "",
                            e.user};
        } else {
          return std::nullopt;
        }
      },
      event);
  if (!entry) return std::nullopt;
  return InUtf8(std::move(*entry));
}

}  // namespace record
