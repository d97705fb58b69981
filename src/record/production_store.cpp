/*
 * Keeps the production record in a SQLite file. Open first compares the file's schema with a
 * reference built in memory from the same statements that create the tables. On a mismatch a
 * reader is refused, and a writer moves the file aside under a dated name, carrying over the plant
 * outbox's tables, and starts a new file at the same path. The store then writes and reads runs,
 * per-lane statistics, packs, nominals, alarms and machine events. The three statements that run
 * for every pack or lane save are prepared once and cached by slot. Reads go through NextRow,
 * which keeps the first read error.
 */
#include "record/production_store.h"

#include <cmath>
#include <map>
#include <utility>

#include "formats/production_database.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "record/audit_trail.h"

namespace record {

namespace {

using platform::SqlDatabase;
using platform::SqlStatement;

// WAL: readers (the report, the screen's reader) never wait for the writer,
// and a killed writer leaves the last committed state. FULL: each commit is
// on the disk before the next second's packs come.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY,
  program INTEGER NOT NULL,
  name TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  set_weight_g INTEGER NOT NULL,
  nominal_g INTEGER NOT NULL,
  accumulation INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS runs_by_start ON runs (started_ms);
CREATE TABLE IF NOT EXISTS run_lanes (
  run_id INTEGER NOT NULL REFERENCES runs (id),
  lane TEXT NOT NULL,
  packs INTEGER NOT NULL,
  weighed INTEGER NOT NULL,
  mean_g REAL NOT NULL,
  m2 REAL NOT NULL,
  min_g INTEGER NOT NULL,
  max_g INTEGER NOT NULL,
  below_t1 INTEGER NOT NULL,
  below_t2 INTEGER NOT NULL,
  excess_g REAL NOT NULL,
  nominal_sum_g REAL NOT NULL,
  first_ms INTEGER NOT NULL,
  last_ms INTEGER NOT NULL,
  histogram BLOB NOT NULL,
  PRIMARY KEY (run_id, lane)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS packs (
  time_ms INTEGER NOT NULL,
  lane TEXT NOT NULL,
  program INTEGER NOT NULL,
  run_id INTEGER NOT NULL,
  weight_g INTEGER NOT NULL,
  set_weight_g INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS packs_by_time ON packs (time_ms);
CREATE TABLE IF NOT EXISTS nominals (
  program INTEGER PRIMARY KEY,
  nominal_g INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS alarms (
  id INTEGER PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  text TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS alarms_by_start ON alarms (started_ms);
CREATE TABLE IF NOT EXISTS machine_log (
  time_ms INTEGER NOT NULL,
  event TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS run_users (
  run_id INTEGER PRIMARY KEY REFERENCES runs (id),
  started_by TEXT NOT NULL
);
)sql";

// RunFromRow reads these columns by position 0 to 7, so their order here must match its indexes;
// UnfinishedRun and Runs both select with this list.
constexpr const char* kRunColumns =
    "id, program, name, started_ms, ended_ms, set_weight_g, nominal_g, accumulation";

// Indexes into statements_, with kSlotCount as its size; only statements that run for each pack or
// lane save are cached, and the rest are prepared per call.
enum Slot {
  kInsertPack,
  kSaveLane,
  kLoadLane,
  kSlotCount,
};

// A lane is stored as one-character TEXT: 'A' becomes "A", and that text is the lane half of
// run_lanes' primary key.
std::string LaneText(char lane) { return std::string(1, lane); }

}  // namespace

// A NULL in column 4 (ended_ms) leaves the run open, and any nonzero accumulation value reads as
// true.
RunRow RunFromRow(const SqlStatement& row) {
  RunRow run;
  run.id = row.Int(0);
  run.program = static_cast<int>(row.Int(1));
  run.name = row.Text(2);
  run.started_ms = row.Int(3);
  if (!row.IsNull(4)) run.ended_ms = row.Int(4);
  run.set_weight_g = row.Int(5);
  run.nominal_g = row.Int(6);
  run.accumulation = row.Int(7) != 0;
  return run;
}

namespace {

// Sets a busy timeout of 2000 on the connection, so a statement that meets another connection's
// lock waits before it fails; the WAL readers and the outbox share the file.
std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& path, ProductionStore::Access access,
                                          std::string& error) {
  auto db = SqlDatabase::Open(
      path, access == ProductionStore::Access::Write ? SqlDatabase::Mode::ReadWrite : SqlDatabase::Mode::ReadOnly,
      error);
  if (db) db->SetBusyTimeout(2000);
  return db;
}

// The columns of a table as "name type [not null] [key n]", in order; none
// when the database has no such table, nullopt when it cannot be read.
std::optional<std::vector<std::string>> TableColumns(SqlDatabase& db, const std::string& table) {
  // pk is the column's position in the primary key, or 0; notnull is quoted because it is an SQL
  // keyword.
  SqlStatement query = db.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
  query.Bind(1, table);
  std::vector<std::string> columns;
  for (;;) {
    switch (query.Step()) {
      case SqlStatement::StepResult::Row:
        // For example, run_lanes' first column gives "run_id INTEGER not null key 1", and ended_ms
        // gives just "ended_ms INTEGER".
        columns.push_back(query.Text(0) + " " + query.Text(1) + (query.Int(2) != 0 ? " not null" : "") +
                          (query.Int(3) != 0 ? " key " + std::to_string(query.Int(3)) : ""));
        break;
      case SqlStatement::StepResult::Done:
        return columns;
      case SqlStatement::StepResult::Error:
        return std::nullopt;
    }
  }
}

// Joins with ", ", so {"a", "b"} gives "a, b" and an empty list gives "".
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The record's own tables, made in memory from the same statements that
// make them in the file, with the plant outbox's that share the file.
std::unique_ptr<SqlDatabase> ReferenceDatabase() {
  // Returns nullptr when any of the three scripts fails; SchemaMismatch then answers nullopt, and
  // Open goes ahead without comparing.
  std::string error;
  auto reference = SqlDatabase::Open(":memory:", SqlDatabase::Mode::ReadWrite, error);
  if (!reference || !reference->Execute(kSchema) || !CreateAuditTables(*reference) ||
      !reference->Execute(formats::kOutboxTablesSql))
    return nullptr;
  return reference;
}

// One object of a database's schema: a table, index, trigger or view.
struct SchemaObject {
  std::string type;
  std::string table;  // the table it belongs to
  std::string sql;    // its CREATE statement, blanks run together; empty for an index SQLite made itself
};

// Collapses each run of blanks into one space and drops leading and trailing blanks. For example,
// "CREATE  TABLE\n t (" becomes "CREATE TABLE t (", so layout alone never counts as another shape.
std::string WithBlanksRunTogether(const std::string& sql) {
  std::string text;
  for (const char c : sql) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Tables SQLite keeps for itself (AUTOINCREMENT's counters, ANALYZE's
// figures): they change no answer.
bool IsSqliteOwnTable(const std::string& type, const std::string& name) {
  // rfind with position 0 tests for a prefix, which matches sqlite_stat1, sqlite_stat4 and the
  // like.
  return type == "table" && (name == "sqlite_sequence" || name.rfind("sqlite_stat", 0) == 0);
}

// Every object of the schema by "type name"; nullopt when the schema
// cannot be read.
std::optional<std::map<std::string, SchemaObject>> SchemaObjects(SqlDatabase& db) {
  // Keys look like "table runs" or "index runs_by_start"; an index SQLite makes for a key has NULL
  // sql and is stored with empty text.
  SqlStatement query = db.Prepare("SELECT type, name, tbl_name, sql FROM sqlite_master");
  std::map<std::string, SchemaObject> objects;
  for (;;) {
    switch (query.Step()) {
      case SqlStatement::StepResult::Row: {
        const std::string type = query.Text(0);
        const std::string name = query.Text(1);
        // Skipped so that an ANALYZE or an AUTOINCREMENT table in the file is not reported as a
        // foreign object.
        if (IsSqliteOwnTable(type, name)) break;
        objects[type + " " + name] =
            SchemaObject{type, query.Text(2), query.IsNull(3) ? std::string() : WithBlanksRunTogether(query.Text(3))};
        break;
      }
      case SqlStatement::StepResult::Done:
        return objects;
      case SqlStatement::StepResult::Error:
        return std::nullopt;
    }
  }
}

// Renames the database and the files SQLite and the audit anchor keep
// beside it under the same suffixes, so that the kept file opens whole.
std::string MoveAside(const std::string& path, const std::string& aside) {
  // The database itself is renamed first, so on its failure nothing has moved. Sidecar files that
  // do not exist are skipped, and the first rename error is returned.
  if (std::string error = platform::RenameWithoutReplacing(path, aside); !error.empty()) return error;
  for (const char* suffix : {"-wal", "-shm", kAuditAnchorSuffix}) {
    if (!platform::FileExists(path + suffix)) continue;
    if (std::string error = platform::RenameWithoutReplacing(path + suffix, aside + suffix); !error.empty())
      return error;
  }
  return {};
}

// Whether a table of the file has the columns of the reference's table of
// that name.
bool SameColumns(SqlDatabase& file, SqlDatabase& reference, const std::string& table) {
  // False when either list cannot be read or the file has no such table (an empty list), so an
  // absent table never counts as the same.
  const auto expected = TableColumns(reference, table);
  const auto found = TableColumns(file, table);
  return expected && found && !found->empty() && *found == *expected;
}

// Puts the file of another shape aside and starts a new record at its path.
// The old file's write lock is held throughout, so that the plant's outbox,
// which writes the same file, writes nothing into it once it is aside and
// finds the new record whole when it follows: the outbox's tables (when the
// old file has them in their shape) are carried into the new record first.
// Empty text, or why not.
std::string PutAsideAndStartNew(std::unique_ptr<SqlDatabase> old_db, const std::string& path,
                                const std::string& aside) {
  // Takes the old file's write lock before anything moves, so the outbox cannot write into it
  // between the rename and the new file's creation.
  if (!old_db->Execute("BEGIN IMMEDIATE")) return "its write lock: " + old_db->LastError();
  const auto reference = ReferenceDatabase();
  if (!reference) return "no reference of the record's tables";
  // On a failed move the lock is released and the database stays at its path.
  if (std::string moved = MoveAside(path, aside); !moved.empty()) {
    old_db->Execute("ROLLBACK");
    return moved;
  }
  std::vector<const char*> carried;
  // Only outbox tables whose columns match the reference exactly are carried; the rest stay in the
  // kept file.
  for (const char* table : formats::kOutboxTables)
    if (SameColumns(*old_db, *reference, table)) carried.push_back(table);
  std::string error;
  auto new_db = OpenDatabase(path, ProductionStore::Access::Write, error);
  // WAL is set before BEGIN because SQLite does not change the journal mode inside a transaction.
  // The outbox tables are created only when there are rows to carry; the record's own tables are
  // made later by CreateTables in Open.
  if (!new_db || !new_db->Execute("PRAGMA journal_mode = WAL") || !new_db->Execute("BEGIN IMMEDIATE") ||
      (!carried.empty() && !new_db->Execute(formats::kOutboxTablesSql))) {
    old_db->Execute("ROLLBACK");
    return "the new record: " + (new_db ? new_db->LastError() : error);
  }
  // The copy runs inside the new file's transaction; any failure rolls back both connections and
  // reports both errors.
  for (const char* table : carried) {
    if (!new_db->CopyRowsFrom(*old_db, table)) {
      const std::string why = std::string("carrying ") + table + ": " + new_db->LastError() + " / " +
                              old_db->LastError();
      new_db->Execute("ROLLBACK");
      old_db->Execute("ROLLBACK");
      return why;
    }
  }
  // The old connection is rolled back whether or not the commit succeeded, which releases its lock
  // on the moved file.
  const bool committed = new_db->Execute("COMMIT");
  const std::string commit_error = committed ? std::string() : new_db->LastError();
  // The old connection closes on a file that has moved: SQLite neither
  // checkpoints into it nor removes its write-ahead file.
  old_db->Execute("ROLLBACK");
  return commit_error;
}

}  // namespace

// Walks only the objects the file has, so anything it lacks passes here and is created by
// CreateTables. Returns "" when all agree, and nullopt when the reference or either schema cannot
// be read.
std::optional<std::string> SchemaMismatch(SqlDatabase& db) {
  const auto reference = ReferenceDatabase();
  if (!reference) return std::nullopt;
  const auto expected = SchemaObjects(*reference);
  const auto found = SchemaObjects(db);
  if (!expected || !found) return std::nullopt;
  std::string mismatch;
  const auto add = [&mismatch](const std::string& text) { mismatch += (mismatch.empty() ? "" : "; ") + text; };
  // What the record lacks is made when a writer opens it; anything the
  // record does not have, or has otherwise, is another shape: a trigger or
  // a view can change what is stored or read as surely as a column can.
  for (const auto& [key, object] : *found) {
    const auto ours = expected->find(key);
    if (ours == expected->end()) {
      add("it has a " + key + " that this record does not have");
    } else if (object.type == "table") {
      // Tables are compared by their columns rather than their CREATE text; substr(6) strips
      // "table ", so "table packs" gives "packs".
      if (!SameColumns(db, *reference, key.substr(6)))
        add("table " + key.substr(6) + " has (" + Joined(TableColumns(db, key.substr(6)).value_or(
                                                         std::vector<std::string>{})) + ")");
    } else if (object.sql != ours->second.sql || object.table != ours->second.table) {
      // Indexes, triggers and views must match both the normalized CREATE text and the table they
      // belong to.
      add("its " + key + " is not this record's");
    }
  }
  return mismatch;
}

// Keeps the digits of the first 19 characters and puts '-' at index 10, the 'T'. A dot counts as
// the extension only after the last slash: "/data/production.db" gives
// "/data/production-20261213-154500.db", and "/d.x/production" gives
// "/d.x/production-20261213-154500".
std::string AsideName(const std::string& path, int64_t calendar_seconds) {
  // "2026-12-13T15:45:00+01:00" -> "20261213-154500"
  const std::string iso = platform::LocalIsoTime(calendar_seconds);
  std::string stamp;
  for (std::size_t i = 0; i < iso.size() && i < 19; ++i) {
    if (iso[i] >= '0' && iso[i] <= '9') stamp += iso[i];
    if (i == 10) stamp += '-';
  }
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_extension ? path.substr(0, dot) : path;
  return stem + "-" + stamp + (has_extension ? path.substr(dot) : "");
}

std::unique_ptr<ProductionStore> ProductionStore::Open(const std::string& path, Access access, std::string& error,
                                                       std::string* notice) {
  auto db = OpenDatabase(path, access, error);
  if (!db) return nullptr;
  // A file whose tables cannot be read at all is left as it is: the
  // statements below fail and say why (a full disk, a lock, damage).
  if (const auto mismatch = SchemaMismatch(*db); mismatch && !mismatch->empty()) {
    const std::string why = "its tables are not those of this production record (" + *mismatch + ")";
    if (access == Access::Read) {
      error = path + ": " + why;
      return nullptr;
    }
    const std::string aside = AsideName(path, platform::CalendarSeconds());
    if (std::string moved = PutAsideAndStartNew(std::move(db), path, aside); !moved.empty()) {
      error = path + ": " + why + "; it could not be put aside: " + moved;
      return nullptr;
    }
    if (notice != nullptr) *notice = path + ": " + why + "; kept as " + aside + ", a new record started";
    // Reopens the path, which now holds the new record with at most the carried outbox tables;
    // CreateTables below adds the rest.
    db = OpenDatabase(path, access, error);
    if (!db) return nullptr;
  }
  std::unique_ptr<ProductionStore> store(new ProductionStore(std::move(db)));
  // Only a writer creates tables; a reader never changes the file.
  if (access == Access::Write && !store->CreateTables()) {
    error = path + ": " + store->LastError();
    return nullptr;
  }
  if (access == Access::Read) {
    // A file that is no database, or not ours, says so at once.
    SqlStatement probe = store->db_->Prepare("SELECT count(*) FROM runs");
    if (!probe.Valid() || probe.Step() != SqlStatement::StepResult::Row) {
      error = path + ": " + store->LastError();
      return nullptr;
    }
  }
  return store;
}

bool ProductionStore::NextRow(SqlStatement& query) { return db_->NextRow(query, read_error_); }

bool ProductionStore::CreateTables() { return db_->Execute(kSchema) && CreateAuditTables(*db_); }

// The vector is sized on first use, and each slot is prepared once and then reused; Reset makes a
// statement left mid-step from its last use ready to run again.
SqlStatement& ProductionStore::Cached(int slot, const char* sql) {
  if (statements_.empty()) statements_.resize(kSlotCount);
  SqlStatement& statement = statements_[static_cast<std::size_t>(slot)];
  if (!statement.Valid()) statement = db_->Prepare(sql);
  statement.Reset();
  return statement;
}

// IMMEDIATE takes the write lock at the start, so a write later in the transaction does not fail
// on a lock held by another connection.
bool ProductionStore::Begin() { return db_->Execute("BEGIN IMMEDIATE"); }
bool ProductionStore::Commit() { return db_->Execute("COMMIT"); }
void ProductionStore::Rollback() { db_->Execute("ROLLBACK"); }

// run_id is the key, so a second call for a run overwrites the first user.
bool ProductionStore::SetRunStartedBy(int64_t run_id, const std::string& user) {
  SqlStatement insert = db_->Prepare("INSERT OR REPLACE INTO run_users (run_id, started_by) VALUES (?1, ?2)");
  insert.Bind(1, run_id).Bind(2, user);
  return insert.Run();
}

std::string ProductionStore::RunStartedBy(int64_t run_id) {
  // A record written before users were kept, opened to be read, has no
  // table of them.
  SqlStatement query = db_->Prepare("SELECT started_by FROM run_users WHERE run_id = ?1");
  // Prepare fails when run_users is absent, and the answer is then empty, like a run with no user
  // kept.
  if (!query.Valid()) return {};
  query.Bind(1, run_id);
  std::string user;
  if (query.Step() == SqlStatement::StepResult::Row) user = query.Text(0);
  return user;
}

// If several runs lack an end, the one with the highest id is returned.
std::optional<RunRow> ProductionStore::UnfinishedRun() {
  SqlStatement query = db_->Prepare(std::string("SELECT ") + kRunColumns +
                                    " FROM runs WHERE ended_ms IS NULL ORDER BY id DESC LIMIT 1");
  if (!NextRow(query)) return std::nullopt;
  return RunFromRow(query);
}

// ended_ms is left NULL, marking the run as running; the new id comes from the connection's last
// insert.
std::optional<int64_t> ProductionStore::StartRun(const RunRow& run) {
  SqlStatement insert = db_->Prepare(
      "INSERT INTO runs (program, name, started_ms, set_weight_g, nominal_g, accumulation) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, static_cast<int64_t>(run.program))
      .Bind(2, run.name)
      .Bind(3, run.started_ms)
      .Bind(4, run.set_weight_g)
      .Bind(5, run.nominal_g)
      .Bind(6, static_cast<int64_t>(run.accumulation ? 1 : 0));
  if (!insert.Run()) return std::nullopt;
  return db_->LastInsertId();
}

bool ProductionStore::EndRun(int64_t run_id, int64_t ended_ms) {
  SqlStatement update = db_->Prepare("UPDATE runs SET ended_ms = ?2 WHERE id = ?1");
  update.Bind(1, run_id).Bind(2, ended_ms);
  return update.Run();
}

bool ProductionStore::SetRunNominal(int64_t run_id, int64_t nominal_g) {
  SqlStatement update = db_->Prepare("UPDATE runs SET nominal_g = ?2 WHERE id = ?1");
  update.Bind(1, run_id).Bind(2, nominal_g);
  return update.Run();
}

std::optional<RunStatistics> ProductionStore::LaneStatistics(int64_t run_id, char lane) {
  SqlStatement& query = Cached(kLoadLane,
                               "SELECT packs, weighed, mean_g, m2, min_g, max_g, below_t1, below_t2, excess_g, "
                               "nominal_sum_g, first_ms, last_ms, histogram FROM run_lanes "
                               "WHERE run_id = ?1 AND lane = ?2");
  query.Bind(1, run_id).Bind(2, LaneText(lane));
  RunStatistics statistics;
  // Done means no row is stored yet and gives empty statistics; Error keeps only the first error
  // and gives nullopt.
  switch (query.Step()) {
    case SqlStatement::StepResult::Done:
      return statistics;
    case SqlStatement::StepResult::Error:
      if (read_error_.empty()) read_error_ = db_->ErrorOf(query);
      return std::nullopt;
    case SqlStatement::StepResult::Row:
      break;
  }
  statistics.packs = query.Int(0);
  statistics.weighed = query.Int(1);
  statistics.mean_g = query.Real(2);
  statistics.m2 = query.Real(3);
  statistics.min_g = query.Int(4);
  statistics.max_g = query.Int(5);
  statistics.below_t1 = query.Int(6);
  statistics.below_t2 = query.Int(7);
  // Whole grams, kept in REAL columns (exact up to 2^53).
  statistics.excess_g = std::llround(query.Real(8));
  statistics.nominal_sum_g = std::llround(query.Real(9));
  statistics.first_ms = query.Int(10);
  statistics.last_ms = query.Int(11);
  // A histogram that does not decode leaves the default one, and the other figures are still
  // returned.
  auto histogram = DecodeHistogram(query.Blob(12));
  if (histogram) statistics.histogram = std::move(*histogram);
  // Reset after reading releases the cached statement's read before the next use.
  query.Reset();
  return statistics;
}

bool ProductionStore::SaveLaneStatistics(int64_t run_id, char lane, const RunStatistics& s) {
  // The key (run_id, lane) keeps one row per lane of a run, and each save replaces it whole.
  SqlStatement& save = Cached(kSaveLane,
                              "INSERT OR REPLACE INTO run_lanes (run_id, lane, packs, weighed, mean_g, m2, min_g, "
                              "max_g, below_t1, below_t2, excess_g, nominal_sum_g, first_ms, last_ms, histogram) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  save.Bind(1, run_id)
      .Bind(2, LaneText(lane))
      .Bind(3, s.packs)
      .Bind(4, s.weighed)
      .Bind(5, s.mean_g)
      .Bind(6, s.m2)
      .Bind(7, s.min_g)
      .Bind(8, s.max_g)
      .Bind(9, s.below_t1)
      .Bind(10, s.below_t2)
      .Bind(11, s.excess_g)
      .Bind(12, s.nominal_sum_g)
      .Bind(13, s.first_ms)
      .Bind(14, s.last_ms)
      .BindBlob(15, EncodeHistogram(s.histogram));
  return save.Run();
}

bool ProductionStore::InsertPack(int64_t time_ms, char lane, int program, int64_t run_id, int64_t weight_g,
                                 int64_t set_weight_g) {
  SqlStatement& insert = Cached(kInsertPack,
                                "INSERT INTO packs (time_ms, lane, program, run_id, weight_g, set_weight_g) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, time_ms)
      .Bind(2, LaneText(lane))
      .Bind(3, static_cast<int64_t>(program))
      .Bind(4, run_id)
      .Bind(5, weight_g)
      .Bind(6, set_weight_g);
  return insert.Run();
}

int64_t ProductionStore::DeletePacksBefore(int64_t time_ms, int64_t limit) {
  // Deletes the oldest packs first, at most limit rows per call; Changes gives the number this
  // statement deleted.
  SqlStatement remove = db_->Prepare(
      "DELETE FROM packs WHERE rowid IN (SELECT rowid FROM packs WHERE time_ms < ?1 ORDER BY time_ms LIMIT ?2)");
  remove.Bind(1, time_ms).Bind(2, limit);
  if (!remove.Run()) return -1;
  return db_->Changes();
}

int64_t ProductionStore::PackCount() {
  SqlStatement query = db_->Prepare("SELECT count(*) FROM packs");
  // -1 tells a failed read apart from an empty table's 0.
  return NextRow(query) ? query.Int(0) : -1;
}

std::optional<int64_t> ProductionStore::NominalOf(int program) {
  SqlStatement query = db_->Prepare("SELECT nominal_g FROM nominals WHERE program = ?1");
  query.Bind(1, static_cast<int64_t>(program));
  if (!NextRow(query)) return std::nullopt;
  return query.Int(0);
}

bool ProductionStore::SetNominal(int program, int64_t nominal_g) {
  SqlStatement save = db_->Prepare("INSERT OR REPLACE INTO nominals (program, nominal_g) VALUES (?1, ?2)");
  save.Bind(1, static_cast<int64_t>(program)).Bind(2, nominal_g);
  return save.Run();
}

bool ProductionStore::RaiseAlarm(int64_t time_ms, const std::string& text) {
  SqlStatement insert = db_->Prepare("INSERT INTO alarms (started_ms, text) VALUES (?1, ?2)");
  insert.Bind(1, time_ms).Bind(2, text);
  return insert.Run();
}

bool ProductionStore::ClearAlarm(int64_t time_ms, const std::string& text) {
  // Closes every open alarm with this exact text, so duplicates raised under one text all end
  // together.
  SqlStatement update = db_->Prepare("UPDATE alarms SET ended_ms = ?1 WHERE ended_ms IS NULL AND text = ?2");
  update.Bind(1, time_ms).Bind(2, text);
  return update.Run();
}

bool ProductionStore::CloseOpenAlarms(int64_t time_ms) {
  // max keeps an end from falling before its start; for example, an alarm started at 5000 and
  // closed at 4000 ends at 5000.
  SqlStatement update = db_->Prepare("UPDATE alarms SET ended_ms = max(started_ms, ?1) WHERE ended_ms IS NULL");
  update.Bind(1, time_ms);
  return update.Run();
}

std::vector<AlarmRow> ProductionStore::Alarms(int64_t from_ms, int64_t to_ms) {
  // Selects by start time in [from_ms, to_ms), in the order the alarms were raised; ended_ms stays
  // empty for one still open.
  SqlStatement query = db_->Prepare(
      "SELECT started_ms, ended_ms, text FROM alarms WHERE started_ms >= ?1 AND started_ms < ?2 ORDER BY id");
  query.Bind(1, from_ms).Bind(2, to_ms);
  std::vector<AlarmRow> alarms;
  while (NextRow(query)) {
    AlarmRow alarm{query.Int(0), std::nullopt, query.Text(2)};
    if (!query.IsNull(1)) alarm.ended_ms = query.Int(1);
    alarms.push_back(std::move(alarm));
  }
  return alarms;
}

bool ProductionStore::LogMachineEvent(int64_t time_ms, const std::string& text) {
  SqlStatement insert = db_->Prepare("INSERT INTO machine_log (time_ms, event) VALUES (?1, ?2)");
  insert.Bind(1, time_ms).Bind(2, text);
  return insert.Run();
}

std::vector<RunRow> ProductionStore::Runs(const RunFilter& filter, int64_t limit) {
  // An unset filter field leaves its parameter NULL, which makes that condition true. Rows come
  // newest first, with id breaking ties between equal start times.
  SqlStatement query = db_->Prepare(std::string("SELECT ") + kRunColumns +
                                    " FROM runs WHERE (?1 IS NULL OR id = ?1) AND (?2 IS NULL OR program = ?2) "
                                    "AND started_ms >= ?3 AND started_ms < ?4 ORDER BY started_ms DESC, id DESC "
                                    "LIMIT ?5");
  if (filter.run_id) query.Bind(1, *filter.run_id);
  if (filter.program) query.Bind(2, static_cast<int64_t>(*filter.program));
  query.Bind(3, filter.from_ms).Bind(4, filter.to_ms).Bind(5, limit);
  std::vector<RunRow> runs;
  while (NextRow(query)) runs.push_back(RunFromRow(query));
  return runs;
}

RunStatistics ProductionStore::StatisticsOfRun(int64_t run_id, char lane) {
  RunStatistics merged;
  // Lane 0 merges A and B, while 'A' or 'B' takes that lane alone; a lane that failed to read is
  // skipped, and its error is left in ReadError.
  for (const char each : {'A', 'B'}) {
    if (lane != 0 && lane != each) continue;
    if (auto statistics = LaneStatistics(run_id, each)) merged.Merge(*statistics);
  }
  return merged;
}

}  // namespace record
