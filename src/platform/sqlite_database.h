// A thin hold on an SQLite database file: open (created when missing), run
// statements, read rows. Only the console's own types cross this header, so
// nothing above the platform layer includes sqlite3.h.
//
// Every operation reports failure by its return value and leaves the reason
// in LastError(); none throws. A database object is used by one thread at a
// time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SqlStatement;

class SqlDatabase {
 public:
  enum class Mode { ReadWrite, ReadOnly };
  // nullptr when the file cannot be opened; error then says why.
  static std::unique_ptr<SqlDatabase> Open(const std::string& path, Mode mode, std::string& error);
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  // Runs one or more statements that return no rows of interest.
  bool Execute(std::string_view sql);
  // A prepared statement; an invalid one (Valid() false) when the text does
  // not compile.
  SqlStatement Prepare(std::string_view sql);
  int64_t LastInsertId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t Changes() const;
  // The last error's text, with SQLite's extended code in words.
  std::string LastError() const;
  // True when the last error says the disk is full or the file read-only,
  // locked or damaged (not a fault of the statement).
  bool LastErrorIsStorage() const;
  // Steps a query: true for a row; false at its end or on an error, whose
  // reason is kept in `first_error` unless one is kept there already (a
  // reader that stopped at an error must not take it for the end).
  bool NextRow(SqlStatement& query, std::string& first_error);
  // The reason a statement failed: why it did not compile, or the
  // database's last error.
  std::string ErrorOf(const SqlStatement& statement) const;
  // Waits this long for another connection's lock before giving up.
  void SetBusyTimeout(int milliseconds);
  // Whether the file this connection has open is no longer the one its path
  // names (renamed or removed since it was opened). Such a connection
  // neither checkpoints nor removes its write-ahead file when it closes.
  bool FileHasMoved();
  // Inserts every row of `table` in `from` into the table of that name here
  // (the same columns in the same order), values as stored; false with the
  // reason in LastError() of the database that failed.
  bool CopyRowsFrom(SqlDatabase& from, const std::string& table);

 private:
  explicit SqlDatabase(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
  friend class SqlStatement;
};

class SqlStatement {
 public:
  SqlStatement() = default;
  ~SqlStatement();
  SqlStatement(SqlStatement&& other) noexcept;
  SqlStatement& operator=(SqlStatement&& other) noexcept;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  // Why the statement did not compile (empty for a valid one): kept with it,
  // as the database's last error moves on with the next statement.
  const std::string& PrepareError() const { return prepare_error_; }

  // Parameters are numbered from 1, as in SQL text "?1".
  SqlStatement& Bind(int index, int64_t value);
  SqlStatement& Bind(int index, double value);
  SqlStatement& Bind(int index, std::string_view text);
  SqlStatement& BindBlob(int index, std::span<const uint8_t> bytes);
  SqlStatement& BindNull(int index);

  enum class StepResult { Row, Done, Error };
  StepResult Step();
  // Steps to the end; true when no step failed.
  bool Run();
  // Ready to be bound and stepped again.
  void Reset();

  // Columns are numbered from 0.
  bool IsNull(int column) const;
  int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::vector<uint8_t> Blob(int column) const;

 private:
  explicit SqlStatement(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
  std::string prepare_error_;
  friend class SqlDatabase;
};

}  // namespace platform
