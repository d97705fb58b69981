/*
 * Wraps SQLite's C interface behind untyped handles, which Db and Stmt cast back. SqlDatabase owns
 * a connection and compiles SqlStatement objects through Prepare. Each statement owns its compiled
 * handle and is bound, stepped by Step, Run or NextRow, read column by column, and Reset for its
 * next use. A statement that did not compile has no handle and carries its own error text, while a
 * failed step's reason is the connection's latest error.
 */
#include "platform/sqlite_database.h"

#include <sqlite3.h>

#include <utility>

namespace platform {

namespace {

sqlite3* Db(void* handle) { return static_cast<sqlite3*>(handle); }
sqlite3_stmt* Stmt(void* handle) { return static_cast<sqlite3_stmt*>(handle); }

}  // namespace

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const std::string& path, Mode mode, std::string& error) {
  sqlite3* handle = nullptr;
  // NOMUTEX leaves the connection unserialized, so only one thread at a time may use it; ReadOnly
  // lacks the create flag, so a missing file fails to open.
  const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX;
  const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (result != SQLITE_OK) {
    // A failed open usually still yields a handle holding the detailed message; only when there is
    // none does the bare code's text stand in.
    error = path + ": " + (handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
    // The handle must be released even after a failed open, and closing a null one does nothing.
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_extended_result_codes(handle, 1);
  return std::unique_ptr<SqlDatabase>(new SqlDatabase(handle));
}

// With the _v2 close, statements that are still alive keep the connection until the last of them
// is finalized, instead of the close failing.
SqlDatabase::~SqlDatabase() { sqlite3_close_v2(Db(handle_)); }

bool SqlDatabase::FileHasMoved() {
  int moved = 0;
  if (sqlite3_file_control(Db(handle_), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

bool SqlDatabase::CopyRowsFrom(SqlDatabase& from, const std::string& table) {
  std::string quoted = "\"";
  // A double quote inside the name is doubled: a"b becomes "a""b".
  for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  SqlStatement select = from.Prepare("SELECT * FROM " + quoted);
  if (!select.Valid()) return false;
  const int columns = sqlite3_column_count(Stmt(select.handle_));
  std::string insert_sql = "INSERT INTO " + quoted + " VALUES (";
  // Three columns give VALUES (?1, ?2, ?3).
  for (int i = 1; i <= columns; ++i) insert_sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
  SqlStatement insert = Prepare(insert_sql + ")");
  if (!insert.Valid()) return false;
  for (;;) {
    switch (select.Step()) {
      case SqlStatement::StepResult::Done:
        return true;
      case SqlStatement::StepResult::Error:
        // The reason is then in from's LastError; a failed insert leaves its reason in this
        // database's LastError.
        return false;
      case SqlStatement::StepResult::Row:
        break;
    }
    // Each value is bound with the type it is stored with, so integers and blobs stay as they are.
    for (int i = 0; i < columns; ++i)
      sqlite3_bind_value(Stmt(insert.handle_), i + 1, sqlite3_column_value(Stmt(select.handle_), i));
    if (insert.Step() != SqlStatement::StepResult::Done) return false;
    insert.Reset();
  }
}

bool SqlDatabase::Execute(std::string_view sql) {
  // sqlite3_exec needs NUL-terminated text, hence the copy; it runs the statements in order and
  // stops at the first failure.
  const std::string text(sql);
  return sqlite3_exec(Db(handle_), text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqlStatement SqlDatabase::Prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // Only the first statement in sql is compiled. Blank text compiles without error to a null
  // handle, which gives an invalid statement with an empty PrepareError.
  if (sqlite3_prepare_v2(Db(handle_), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    SqlStatement invalid;
    invalid.prepare_error_ = LastError();
    return invalid;
  }
  return SqlStatement(statement);
}

int64_t SqlDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(Db(handle_)); }

int64_t SqlDatabase::Changes() const { return sqlite3_changes(Db(handle_)); }

std::string SqlDatabase::LastError() const {
  // For example: "no such table: t (SQL logic error)".
  return std::string(sqlite3_errmsg(Db(handle_))) + " (" + sqlite3_errstr(sqlite3_extended_errcode(Db(handle_))) +
         ")";
}

bool SqlDatabase::LastErrorIsStorage() const {
  switch (sqlite3_errcode(Db(handle_))) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return true;
    default:
      return false;
  }
}

bool SqlDatabase::NextRow(SqlStatement& query, std::string& first_error) {
  switch (query.Step()) {
    case SqlStatement::StepResult::Row:
      return true;
    case SqlStatement::StepResult::Done:
      return false;
    case SqlStatement::StepResult::Error:
      if (first_error.empty()) first_error = ErrorOf(query);
      return false;
  }
  return false;
}

std::string SqlDatabase::ErrorOf(const SqlStatement& statement) const {
  return statement.Valid() ? LastError() : statement.PrepareError();
}

void SqlDatabase::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(Db(handle_), milliseconds); }

SqlStatement::~SqlStatement() { sqlite3_finalize(Stmt(handle_)); }

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), prepare_error_(std::move(other.prepare_error_)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(Stmt(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
    prepare_error_ = std::move(other.prepare_error_);
  }
  return *this;
}

SqlStatement& SqlStatement::Bind(int index, int64_t value) {
  if (handle_ == nullptr) return *this;
  sqlite3_bind_int64(Stmt(handle_), index, value);
  return *this;
}

SqlStatement& SqlStatement::Bind(int index, double value) {
  if (handle_ == nullptr) return *this;
  sqlite3_bind_double(Stmt(handle_), index, value);
  return *this;
}

SqlStatement& SqlStatement::Bind(int index, std::string_view text) {
  if (handle_ == nullptr) return *this;
  // SQLITE_TRANSIENT makes SQLite copy the text now, so the viewed string need not outlive this
  // call.
  sqlite3_bind_text(Stmt(handle_), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SqlStatement& SqlStatement::BindBlob(int index, std::span<const uint8_t> bytes) {
  if (handle_ == nullptr) return *this;
  // An empty blob is a blob, not NULL.
  if (bytes.empty()) {
    sqlite3_bind_zeroblob(Stmt(handle_), index, 0);
  } else {
    sqlite3_bind_blob(Stmt(handle_), index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

SqlStatement& SqlStatement::BindNull(int index) {
  if (handle_ == nullptr) return *this;
  sqlite3_bind_null(Stmt(handle_), index);
  return *this;
}

SqlStatement::StepResult SqlStatement::Step() {
  // An invalid statement steps as an error, so Run returns false and NextRow records its
  // PrepareError.
  if (handle_ == nullptr) return StepResult::Error;
  switch (sqlite3_step(Stmt(handle_))) {
    case SQLITE_ROW:
      return StepResult::Row;
    case SQLITE_DONE:
      return StepResult::Done;
    default:
      return StepResult::Error;
  }
}

bool SqlStatement::Run() {
  for (;;) {
    const StepResult result = Step();
    if (result == StepResult::Done) return true;
    if (result == StepResult::Error) return false;
  }
}

// A statement that did not compile (a table of another shape, a damaged
// schema) has no handle: every use of it is a no-op and every step an error,
// so the caller sees a failed statement instead of the process ending.
void SqlStatement::Reset() {
  if (handle_ == nullptr) return;
  // Clearing sets every parameter back to NULL, so no value carries over to the next use.
  sqlite3_reset(Stmt(handle_));
  sqlite3_clear_bindings(Stmt(handle_));
}

bool SqlStatement::IsNull(int column) const {
  // An invalid statement reads as NULL in every column, and as 0, 0.0 or empty below.
  return handle_ == nullptr || sqlite3_column_type(Stmt(handle_), column) == SQLITE_NULL;
}

int64_t SqlStatement::Int(int column) const { return handle_ == nullptr ? 0 : sqlite3_column_int64(Stmt(handle_), column); }

double SqlStatement::Real(int column) const { return handle_ == nullptr ? 0.0 : sqlite3_column_double(Stmt(handle_), column); }

std::string SqlStatement::Text(int column) const {
  if (handle_ == nullptr) return std::string();
  // The text is fetched before its size so that the size counts a number column's text form; NULL
  // gives an empty string.
  const auto* text = sqlite3_column_text(Stmt(handle_), column);
  const int size = sqlite3_column_bytes(Stmt(handle_), column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                         : std::string();
}

std::vector<uint8_t> SqlStatement::Blob(int column) const {
  if (handle_ == nullptr) return {};
  // A NULL or zero-length blob gives a null pointer and an empty vector.
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(Stmt(handle_), column));
  const int size = sqlite3_column_bytes(Stmt(handle_), column);
  return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

}  // namespace platform
