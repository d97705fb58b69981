// The outbox of the plant messages that must not be lost (packs, alarms,
// audit entries): tables of their own in the production database,
// $ZELO_ROOT/vxwork/production.db, reached through a connection of their own.
//
//   mqtt_sequence  the last sequence number given out, per machine number
//   mqtt_outbox    messages not yet acknowledged by the broker, with the
//                  machine number, sequence number, kind and JSON body
//
// A message gets its sequence number in the same transaction that stores
// it, so the numbers of a machine only ever rise, across restarts, and a
// number is never given twice. A row leaves the outbox only when the broker
// has acknowledged the message that carried it. When the production record
// puts the file aside (another shape), it carries these tables into the new
// record; the outbox notices the move under the write lock and goes on in
// the new file, so the numbers rise across the move too and nothing is ever
// written into the file set aside.
//
// Used by one thread, through the platform's SQLite wrapper. The database is
// in WAL mode, so the production
// record's own connection reads and writes beside this one; a lock held by
// the other side is waited for (busy time-out), never taken as a failure at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SqlDatabase;
}

namespace plant {

struct OutboxRow {
  int64_t id = 0;        // order of arrival
  int machine = 0;
  int64_t sequence = 0;  // per machine
  std::string kind;      // "pack", "alarm", "audit"
  std::string body;      // JSON object without its sequence number
};

struct NewOutboxRow {
  std::string kind;
  std::string body;
};

class MqttOutbox {
 public:
  // Opens (and creates when missing) the outbox tables in the database file;
  // nullptr with the reason in `error`.
  static std::unique_ptr<MqttOutbox> Open(const std::string& path, std::string& error);
  ~MqttOutbox();
  MqttOutbox(const MqttOutbox&) = delete;
  MqttOutbox& operator=(const MqttOutbox&) = delete;

  // Stores the rows in their order with the machine's next sequence numbers,
  // all or none; false with the reason in `error`.
  bool Append(int machine, const std::vector<NewOutboxRow>& rows, std::string& error);
  // Up to `limit` rows after the row id given, oldest first.
  std::vector<OutboxRow> RowsAfter(int64_t after_id, int limit, std::string& error);
  // Removes the rows the broker acknowledged.
  bool Remove(const std::vector<int64_t>& ids, std::string& error);
  int64_t Count(std::string& error);

 private:
  MqttOutbox(std::string path, std::unique_ptr<platform::SqlDatabase> database);
  // Rolls back the transaction begun and gives the reason; false.
  bool Fail(std::string& error);
  // Opens the file the path names now, the one open having been put aside.
  bool FollowMovedFile(std::string& error);
  // BEGIN IMMEDIATE on the file the path names.
  bool BeginWriting(std::string& error);
  std::string path_;
  std::unique_ptr<platform::SqlDatabase> database_;
};

}  // namespace plant
