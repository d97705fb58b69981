// The JSON of the messages published to the plant's broker under
// zelo/<machine number>/ (the README's "Publishing to the plant" shows an
// example of each).
//
// Packs, alarms and audit entries pass through the outbox: what the outbox
// keeps of an event is its body (OutboxItemOf); the message is made from
// outbox rows when it goes out, with the sequence number the row was given.
// A pack message carries every pack waiting, up to a batch; an alarm or
// audit message carries one entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/machine_events.h"
#include "plant/mqtt_outbox.h"

namespace plant {

inline constexpr std::string_view kPackKind = "pack";
inline constexpr std::string_view kAlarmKind = "alarm";
inline constexpr std::string_view kAuditKind = "audit";

// "zelo/12/pack"
std::string TopicOf(int machine, std::string_view kind);

// Calendar milliseconds as UTC, "2024-03-05T13:07:09.123Z".
std::string IsoUtcTime(int64_t calendar_ms);

struct OutboxItem {
  std::string kind;
  std::string body;
};
// The outbox item of an event that the plant is told one by one (packs,
// alarms, service actions, nominal quantities); nullopt for the events that
// only change the state and the counts, which go out as a whole.
std::optional<OutboxItem> OutboxItemOf(const machine_events::Event& event);

// {"machine":12,"packs":[{"seq":..., ...}, ...]} of consecutive pack rows.
std::string PackMessage(int machine, const std::vector<OutboxRow>& rows);
// {"machine":12,"seq":..., ...} of one alarm or audit row.
std::string SingleMessage(const OutboxRow& row);

// The status topic's payload: {"status":"online","installation":"..."} or
// "offline"; the installation tells two consoles of one machine number apart.
std::string StatusMessage(bool online, const std::string& installation);

// What a status message says: whether its console is online and which
// installation it is; nullopt for a text that is no status message.
struct ConsoleStatus {
  bool online = false;
  std::string installation;
};
std::optional<ConsoleStatus> ParseStatusMessage(const std::string& text);

}  // namespace plant
