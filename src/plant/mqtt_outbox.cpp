#include "plant/mqtt_outbox.h"

#include "formats/production_database.h"
#include "platform/sqlite_database.h"

namespace plant {

namespace {

using platform::SqlDatabase;
using platform::SqlStatement;

// Waits this long for the production record's lock before a write fails.
constexpr int kBusyTimeoutMs = 5000;

// FULL: a pack that left the poll survives a power cut once committed here.
constexpr const char* kPragmas = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
)sql";

// Opens the file the path names and makes the outbox's tables there, under
// the write lock: a file the production record puts aside is put aside under
// that lock, so the tables are never made in a file set aside.
std::unique_ptr<SqlDatabase> OpenOutboxDatabase(const std::string& path, std::string& error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto database = SqlDatabase::Open(path, SqlDatabase::Mode::ReadWrite, error);
    if (!database) return nullptr;
    database->SetBusyTimeout(kBusyTimeoutMs);
    if (!database->Execute(kPragmas) || !database->Execute("BEGIN IMMEDIATE")) {
      error = database->LastError();
      return nullptr;
    }
    if (database->FileHasMoved()) {
      database->Execute("ROLLBACK");
      continue;
    }
    if (!database->Execute(formats::kOutboxTablesSql) || !database->Execute("COMMIT")) {
      error = database->LastError();
      database->Execute("ROLLBACK");
      return nullptr;
    }
    return database;
  }
  error = path + " was put aside again and again while the outbox opened it";
  return nullptr;
}

}  // namespace

std::unique_ptr<MqttOutbox> MqttOutbox::Open(const std::string& path, std::string& error) {
  auto database = OpenOutboxDatabase(path, error);
  if (!database) return nullptr;
  return std::unique_ptr<MqttOutbox>(new MqttOutbox(path, std::move(database)));
}

MqttOutbox::MqttOutbox(std::string path, std::unique_ptr<SqlDatabase> database)
    : path_(std::move(path)), database_(std::move(database)) {}

MqttOutbox::~MqttOutbox() = default;

bool MqttOutbox::Fail(std::string& error) {
  error = database_->LastError();
  database_->Execute("ROLLBACK");
  return false;
}

bool MqttOutbox::FollowMovedFile(std::string& error) {
  // The production record put the file aside (its shape was not the
  // record's) and carried these tables into the new one under the lock now
  // held on the old: the outbox goes on there. The old connection writes
  // nothing more, not even a checkpoint when it closes.
  auto reopened = OpenOutboxDatabase(path_, error);
  if (!reopened) return false;
  database_ = std::move(reopened);
  return true;
}

bool MqttOutbox::BeginWriting(std::string& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // IMMEDIATE: the write lock is taken (or waited for) first. A file set
    // aside is set aside under that lock, so a file found unmoved under it
    // stays the record until the commit.
    if (!database_->Execute("BEGIN IMMEDIATE")) {
      error = database_->LastError();
      return false;
    }
    if (!database_->FileHasMoved()) return true;
    database_->Execute("ROLLBACK");
    if (!FollowMovedFile(error)) return false;
  }
  error = path_ + " was put aside twice while the outbox wrote";
  return false;
}

bool MqttOutbox::Append(int machine, const std::vector<NewOutboxRow>& rows, std::string& error) {
  if (rows.empty()) return true;
  // The sequence number is read under the write lock.
  if (!BeginWriting(error)) return false;
  int64_t sequence = 0;
  {
    SqlStatement last = database_->Prepare("SELECT last_seq FROM mqtt_sequence WHERE machine = ?1");
    last.Bind(1, int64_t{machine});
    const SqlStatement::StepResult step = last.Step();
    if (step == SqlStatement::StepResult::Row) sequence = last.Int(0);
    else if (step != SqlStatement::StepResult::Done) return Fail(error);
  }
  {
    SqlStatement insert =
        database_->Prepare("INSERT INTO mqtt_outbox (machine, seq, kind, body) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.Valid()) return Fail(error);
    for (const NewOutboxRow& row : rows) {
      insert.Bind(1, int64_t{machine}).Bind(2, ++sequence).Bind(3, row.kind).Bind(4, row.body);
      if (insert.Step() != SqlStatement::StepResult::Done) return Fail(error);
      insert.Reset();
    }
  }
  {
    SqlStatement store = database_->Prepare(
        "INSERT INTO mqtt_sequence (machine, last_seq) VALUES (?1, ?2) "
        "ON CONFLICT (machine) DO UPDATE SET last_seq = excluded.last_seq");
    store.Bind(1, int64_t{machine}).Bind(2, sequence);
    if (store.Step() != SqlStatement::StepResult::Done) return Fail(error);
  }
  if (!database_->Execute("COMMIT")) return Fail(error);
  return true;
}

std::vector<OutboxRow> MqttOutbox::RowsAfter(int64_t after_id, int limit, std::string& error) {
  // A file put aside is still read until the next write follows the move:
  // reading it writes nothing, and a row sent twice is dropped by its
  // number.
  std::vector<OutboxRow> rows;
  SqlStatement select =
      database_->Prepare("SELECT id, machine, seq, kind, body FROM mqtt_outbox WHERE id > ?1 ORDER BY id LIMIT ?2");
  select.Bind(1, after_id).Bind(2, int64_t{limit});
  SqlStatement::StepResult step = SqlStatement::StepResult::Row;
  while ((step = select.Step()) == SqlStatement::StepResult::Row) {
    OutboxRow row;
    row.id = select.Int(0);
    row.machine = static_cast<int>(select.Int(1));
    row.sequence = select.Int(2);
    row.kind = select.Text(3);
    row.body = select.Text(4);
    rows.push_back(std::move(row));
  }
  if (step != SqlStatement::StepResult::Done) error = database_->LastError();
  return rows;
}

bool MqttOutbox::Remove(const std::vector<int64_t>& ids, std::string& error) {
  if (ids.empty()) return true;
  if (!BeginWriting(error)) return false;
  {
    SqlStatement remove = database_->Prepare("DELETE FROM mqtt_outbox WHERE id = ?1");
    for (const int64_t id : ids) {
      remove.Bind(1, id);
      if (remove.Step() != SqlStatement::StepResult::Done) return Fail(error);
      remove.Reset();
    }
  }
  if (!database_->Execute("COMMIT")) return Fail(error);
  return true;
}

int64_t MqttOutbox::Count(std::string& error) {
  SqlStatement count = database_->Prepare("SELECT count(*) FROM mqtt_outbox");
  if (count.Step() != SqlStatement::StepResult::Row) {
    error = database_->LastError();
    return -1;
  }
  return count.Int(0);
}

}  // namespace plant
