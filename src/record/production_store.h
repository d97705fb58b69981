// The production record's tables in production.db: runs and the statistics
// of each run's lanes, every weighed pack, the nominal quantity of each
// program, the alarm history and the machine's own events. Used by the
// record's writer thread, the report tool and the "Productie" screen's
// reader; one store per thread.
//
// All times are calendar milliseconds (UTC). Weights are whole grams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlite_database.h"
#include "record/production_snapshot.h"
#include "record/run_statistics.h"

namespace record {

struct AlarmRow {
  int64_t started_ms = 0;
  std::optional<int64_t> ended_ms;
  std::string text;
};

// Which runs a report covers: all that started in [from_ms, to_ms), of one
// program or all, or one run by its id.
struct RunFilter {
  std::optional<int64_t> run_id;
  std::optional<int> program;
  int64_t from_ms = INT64_MIN;
  int64_t to_ms = INT64_MAX;
};

class ProductionStore {
 public:
  enum class Access { Write, Read };
  // Opens the file (a writer creates it and its tables); nullptr with the
  // reason in `error` when it cannot. A file whose tables have another shape
  // than the record's (another version, a hand edit, a file copied in) is
  // refused to a reader; a writer keeps it under a dated name beside it
  // (never deleted: it is a legal record), starts a new one and says so in
  // `notice`.
  static std::unique_ptr<ProductionStore> Open(const std::string& path, Access access, std::string& error,
                                               std::string* notice = nullptr);

  // The first read that failed since the store was opened (a damaged page,
  // a table gone), empty when none did. A failed read ends a list early; a
  // reader that ignored this would take the damage for the end of the data.
  const std::string& ReadError() const { return read_error_; }

  platform::SqlDatabase& Database() { return *db_; }
  std::string LastError() const { return db_->LastError(); }

  bool Begin();
  bool Commit();
  void Rollback();

  // The run without an end (the one running when the record last wrote).
  std::optional<RunRow> UnfinishedRun();
  std::optional<int64_t> StartRun(const RunRow& run);
  // Who started a run (with named users on); empty when nobody is kept.
  bool SetRunStartedBy(int64_t run_id, const std::string& user);
  std::string RunStartedBy(int64_t run_id);
  bool EndRun(int64_t run_id, int64_t ended_ms);
  bool SetRunNominal(int64_t run_id, int64_t nominal_g);

  // A lane's statistics of a run; an empty one when none are stored yet.
  std::optional<RunStatistics> LaneStatistics(int64_t run_id, char lane);
  bool SaveLaneStatistics(int64_t run_id, char lane, const RunStatistics& statistics);

  bool InsertPack(int64_t time_ms, char lane, int program, int64_t run_id, int64_t weight_g, int64_t set_weight_g);
  // Packs older than the time, at most `limit` of them; the number deleted,
  // or -1 on failure.
  int64_t DeletePacksBefore(int64_t time_ms, int64_t limit);
  int64_t PackCount();

  std::optional<int64_t> NominalOf(int program);
  bool SetNominal(int program, int64_t nominal_g);

  bool RaiseAlarm(int64_t time_ms, const std::string& text);
  bool ClearAlarm(int64_t time_ms, const std::string& text);
  // Alarms still open when the record stopped are closed when it starts.
  bool CloseOpenAlarms(int64_t time_ms);
  std::vector<AlarmRow> Alarms(int64_t from_ms, int64_t to_ms);

  bool LogMachineEvent(int64_t time_ms, const std::string& text);

  std::vector<RunRow> Runs(const RunFilter& filter, int64_t limit = INT64_MAX);
  // Both lanes merged when lane is 0.
  RunStatistics StatisticsOfRun(int64_t run_id, char lane = 0);

 private:
  explicit ProductionStore(std::unique_ptr<platform::SqlDatabase> db) : db_(std::move(db)) {}
  bool CreateTables();
  platform::SqlStatement& Cached(int slot, const char* sql);
  // Steps a query: true for a row; false at its end or on an error, which
  // is kept as the read error.
  bool NextRow(platform::SqlStatement& query);

  std::unique_ptr<platform::SqlDatabase> db_;
  std::vector<platform::SqlStatement> statements_;
  std::string read_error_;
};

// Reads a run row from a statement whose columns are those of `kRunColumns`.
RunRow RunFromRow(const platform::SqlStatement& row);

// How the tables of a database differ from the record's: empty when every
// table of the record that the file has is of the record's shape (a table
// it lacks is made when a writer opens it); nullopt when the file's tables
// cannot be read at all.
std::optional<std::string> SchemaMismatch(platform::SqlDatabase& db);

// The name a file of another shape is kept under: the database's name with
// the date and time it was put aside ("production-20261213-154500.db").
std::string AsideName(const std::string& path, int64_t calendar_seconds);

}  // namespace record
