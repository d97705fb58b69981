// The tables of production.db that the plant's outbox keeps beside the
// production record's own (the record's are record/'s, the file is shared).
// The outbox makes them when the console publishes to a broker; the record's
// shape check knows them, so that a file holding them is the record's shape,
// and carries their rows into a new record when it puts a file of another
// shape aside: a sequence number the plant was given is never given again,
// and what the broker has not acknowledged is still sent.
#pragma once

namespace formats {

// mqtt_sequence: the last sequence number given out, per machine number.
// mqtt_outbox: messages not yet acknowledged by the broker, in order.
inline constexpr const char* kOutboxTablesSql = R"sql(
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

// The outbox's tables whose rows go into a new record with it.
inline constexpr const char* kOutboxTables[] = {"mqtt_sequence", "mqtt_outbox"};

}  // namespace formats
