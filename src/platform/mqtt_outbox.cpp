/*
 * Keeps a durable queue of MQTT messages in an SQLite file, each numbered by a per-machine
 * sequence that only grows. Append reads the machine's last number, inserts each row with the next
 * one and stores the last number, all in one transaction. If any step fails, no rows are added and
 * the counter does not move. A sender pages through the queue with RowsAfter and deletes what it
 * has sent with Remove.
 */
#include "platform/mqtt_outbox.h"

#include <sqlite3.h>

namespace platform {

namespace {

// Waits this long for the production record's lock before a write fails.
constexpr int kBusyTimeoutMs = 5000;

// FULL: a pack that left the poll survives a power cut once committed here.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS mqtt_sequence (
  machine  INTEGER PRIMARY KEY,
  last_seq INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS mqtt_outbox (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  machine INTEGER NOT NULL,
  seq     INTEGER NOT NULL,
  kind    TEXT NOT NULL,
  body    TEXT NOT NULL,
  UNIQUE (machine, seq)
);
)sql";

sqlite3* Db(void* handle) { return static_cast<sqlite3*>(handle); }

// A prepared statement that finalises itself.
class Statement {
 public:
  // On failure sqlite3_prepare_v2 leaves the pointer null, which operator bool reports. Finalising
  // a null statement does nothing.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Always returns false, so `Fail(db, error) || roll_back()` reads the message before ROLLBACK can
// replace it, then rolls back too.
bool Fail(sqlite3* db, std::string& error) {
  error = sqlite3_errmsg(db);
  return false;
}

bool Execute(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // The message sqlite3_exec allocates is preferred and freed; without one, the connection's last
  // error is used.
  error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

}  // namespace

std::unique_ptr<MqttOutbox> MqttOutbox::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A handle left by a failed open carries the message and must still be closed. A null one
    // means nothing could be allocated.
    error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!Execute(db, kSchema, error)) {
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<MqttOutbox>(new MqttOutbox(db));
}

MqttOutbox::~MqttOutbox() { sqlite3_close(Db(handle_)); }

bool MqttOutbox::Append(int machine, const std::vector<NewOutboxRow>& rows, std::string& error) {
  sqlite3* db = Db(handle_);
  if (rows.empty()) return true;
  // IMMEDIATE: the write lock is taken (or waited for) before the sequence
  // number is read.
  if (!Execute(db, "BEGIN IMMEDIATE", error)) return false;
  auto roll_back = [&] {
    std::string ignored;
    Execute(db, "ROLLBACK", ignored);
    return false;
  };
  // A machine with no row in mqtt_sequence starts from 0, so its first row gets sequence 1.
  int64_t sequence = 0;
  {
    Statement last(db, "SELECT last_seq FROM mqtt_sequence WHERE machine = ?1");
    if (!last) return Fail(db, error) || roll_back();
    sqlite3_bind_int(last.get(), 1, machine);
    const int step = sqlite3_step(last.get());
    if (step == SQLITE_ROW) sequence = sqlite3_column_int64(last.get(), 0);
    else if (step != SQLITE_DONE) return Fail(db, error) || roll_back();
  }
  {
    Statement insert(db, "INSERT INTO mqtt_outbox (machine, seq, kind, body) VALUES (?1, ?2, ?3, ?4)");
    if (!insert) return Fail(db, error) || roll_back();
    for (const NewOutboxRow& row : rows) {
      sqlite3_bind_int(insert.get(), 1, machine);
      // Numbers follow on without gaps: with last_seq 7 and three rows, the rows get 8, 9 and 10,
      // and 10 is stored below.
      sqlite3_bind_int64(insert.get(), 2, ++sequence);
      // SQLITE_STATIC does not copy the strings, so they must outlive the step; each is bound
      // again for the next row.
      sqlite3_bind_text(insert.get(), 3, row.kind.data(), static_cast<int>(row.kind.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert.get(), 4, row.body.data(), static_cast<int>(row.body.size()), SQLITE_STATIC);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) return Fail(db, error) || roll_back();
      sqlite3_reset(insert.get());
    }
  }
  {
    Statement store(db,
                    "INSERT INTO mqtt_sequence (machine, last_seq) VALUES (?1, ?2) "
                    "ON CONFLICT (machine) DO UPDATE SET last_seq = excluded.last_seq");
    if (!store) return Fail(db, error) || roll_back();
    sqlite3_bind_int(store.get(), 1, machine);
    sqlite3_bind_int64(store.get(), 2, sequence);
    if (sqlite3_step(store.get()) != SQLITE_DONE) return Fail(db, error) || roll_back();
  }
  // A failed COMMIT leaves the transaction open, so it is rolled back; error already holds the
  // reason.
  if (!Execute(db, "COMMIT", error)) return roll_back();
  return true;
}

// Returns at most limit rows with ids above after_id, oldest first, so the last id of one batch
// fetches the next. AUTOINCREMENT never reuses an id, so new rows always come after ids already
// read. If a step fails, the rows read so far are still returned, with error set.
std::vector<OutboxRow> MqttOutbox::RowsAfter(int64_t after_id, int limit, std::string& error) {
  sqlite3* db = Db(handle_);
  std::vector<OutboxRow> rows;
  Statement select(db, "SELECT id, machine, seq, kind, body FROM mqtt_outbox WHERE id > ?1 ORDER BY id LIMIT ?2");
  if (!select) {
    Fail(db, error);
    return rows;
  }
  sqlite3_bind_int64(select.get(), 1, after_id);
  sqlite3_bind_int(select.get(), 2, limit);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    OutboxRow row;
    row.id = sqlite3_column_int64(select.get(), 0);
    row.machine = sqlite3_column_int(select.get(), 1);
    row.sequence = sqlite3_column_int64(select.get(), 2);
    row.kind = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 3));
    row.body = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 4));
    rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE) Fail(db, error);
  return rows;
}

// All ids are deleted in one transaction, so if one delete fails, none stays deleted. An id with
// no row deletes nothing and is not an error.
bool MqttOutbox::Remove(const std::vector<int64_t>& ids, std::string& error) {
  sqlite3* db = Db(handle_);
  if (ids.empty()) return true;
  if (!Execute(db, "BEGIN IMMEDIATE", error)) return false;
  Statement remove(db, "DELETE FROM mqtt_outbox WHERE id = ?1");
  bool ok = static_cast<bool>(remove);
  for (std::size_t i = 0; ok && i < ids.size(); ++i) {
    sqlite3_bind_int64(remove.get(), 1, ids[i]);
    ok = sqlite3_step(remove.get()) == SQLITE_DONE;
    sqlite3_reset(remove.get());
  }
  if (!ok) {
    Fail(db, error);
    std::string ignored;
    Execute(db, "ROLLBACK", ignored);
    return false;
  }
  return Execute(db, "COMMIT", error);
}

int64_t MqttOutbox::Count(std::string& error) {
  sqlite3* db = Db(handle_);
  Statement count(db, "SELECT count(*) FROM mqtt_outbox");
  // Returns -1 with error set when the count cannot be read.
  if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
    Fail(db, error);
    return -1;
  }
  return sqlite3_column_int64(count.get(), 0);
}

}  // namespace platform
