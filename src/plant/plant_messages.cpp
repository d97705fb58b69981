/*
 * Turns machine events into the JSON bodies the outbox keeps, and outbox rows into the payloads
 * that are published. OutboxItemOf picks a body builder by event type. PackMessage and
 * SingleMessage later put each row's sequence number in front of its stored body, so a stored body
 * never carries it. Texts from the machine go through OutsideText before they enter the JSON.
 * ordered_json keeps keys in insertion order, so every message lists its fields in the order they
 * are built here.
 */
#include "plant/plant_messages.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/outside_text.h"

namespace plant {

namespace {

using Json = nlohmann::ordered_json;
namespace ev = machine_events;

// The operator's numbering of programs (1..90), null for none.
Json ProgramNumber(int16_t program) { return program >= 0 ? Json(program + 1) : Json(nullptr); }

// Weights of accumulation programs are 1/32 kg; the plant gets whole grams,
// rounded as the production record rounds them.
Json Grams(uint16_t weight, bool accumulation) {
  // The +16 rounds to the nearest gram. For example, weight 1 (31.25 g) gives (1000+16)/32 = 31,
  // and weight 3 (93.75 g) gives 3016/32 = 94.
  if (accumulation) return Json((static_cast<int64_t>(weight) * 1000 + 16) / 32);
  return Json(weight);
}

Json PackBody(const ev::PackDelivered& pack) {
  // A delivered pack is always a count of 1 with its own weight.
  return Json{{"time", IsoUtcTime(pack.time_ms)},
              {"lane", std::string(1, pack.lane)},
              {"program", ProgramNumber(pack.program)},
              {"count", 1},
              {"weight_g", Grams(pack.weight, pack.accumulation)}};
}

// Packs counted without their weights: one entry with their number.
Json PackBody(const ev::PacksWithoutWeight& packs) {
  // A weight_g of null tells the consumer that the packs were counted without weights, so count
  // can be above 1.
  return Json{{"time", IsoUtcTime(packs.time_ms)},
              {"lane", std::string(1, packs.lane)},
              {"program", ProgramNumber(packs.program)},
              {"count", packs.packs},
              {"weight_g", nullptr}};
}

Json AlarmBody(const ev::AlarmChanged& alarm) {
  return Json{{"time", IsoUtcTime(alarm.time_ms)},
              {"event", alarm.raised ? "raised" : "cleared"},
              {"text", platform::OutsideText(alarm.text)}};
}

Json Changes(const std::vector<ev::FieldChange>& changes) {
  Json list = Json::array();
  for (const ev::FieldChange& change : changes)
    list.push_back(Json{{"field", platform::OutsideText(change.field)},
                        {"old", platform::OutsideText(change.old_value)},
                        {"new", platform::OutsideText(change.new_value)}});
  return list;
}

// Who acted, with named users on; a console without them sends the
// messages it always sent.
Json WithUser(Json body, const std::string& user) {
  // An empty user name leaves the key out, so the body has the same keys as it would without named
  // users.
  if (!user.empty()) body["user"] = platform::OutsideText(user);
  return body;
}

Json AuditBody(const ev::ServiceAction& action) {
  return WithUser(Json{{"time", IsoUtcTime(action.time_ms)},
                       {"access", ev::AccessLevelName(action.access)},
                       {"action", ev::ServiceKindName(action.kind)},
                       {"subject", platform::OutsideText(action.subject)},
                       {"changes", Changes(action.changes)}},
                  action.user);
}

Json AuditBody(const ev::NominalSet& nominal) {
  char subject[16];
  // For example, program 7 gives "PRG_07.USR". snprintf truncates a longer text to the 16-byte
  // buffer instead of writing past it.
  std::snprintf(subject, sizeof subject, "PRG_%02d.USR", nominal.program);
  return WithUser(Json{{"time", IsoUtcTime(nominal.time_ms)},
                       {"access", ev::AccessLevelName(nominal.access)},
                       {"action", "nominal quantity set"},
                       {"subject", subject},
                       {"changes", Json::array({Json{{"field", "nominal_g"},
                                                     {"old", std::to_string(nominal.old_nominal_g)},
                                                     {"new", std::to_string(nominal.nominal_g)}}})}},
                  nominal.user);
}

// A row's body with its sequence number in front.
Json NumberedBody(const OutboxRow& row) {
  Json numbered{{"seq", row.sequence}};
  // When parsing with exceptions off, bad JSON yields a discarded value that is not an object. A
  // body that does not parse, or is not an object, therefore leaves only "seq".
  Json body = Json::parse(row.body, nullptr, false);
  if (body.is_object())
    for (auto& [key, value] : body.items()) numbered[key] = value;
  return numbered;
}

}  // namespace

std::string TopicOf(int machine, std::string_view kind) {
  return "zelo/" + std::to_string(machine) + "/" + std::string(kind);
}

std::string IsoUtcTime(int64_t calendar_ms) {
  // For example, 1500 ms gives second 1 and millisecond field 500: "1970-01-01T00:00:01.500Z".
  const std::time_t seconds = static_cast<std::time_t>(calendar_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(calendar_ms % 1000));
  return text;
}

std::optional<OutboxItem> OutboxItemOf(const machine_events::Event& event) {
  return std::visit(
      [](const auto& happened) -> std::optional<OutboxItem> {
        using T = std::decay_t<decltype(happened)>;
        // if constexpr picks a branch for each alternative of the variant at compile time. Events
        // of any other type yield nullopt and never enter the outbox.
        if constexpr (std::is_same_v<T, ev::PackDelivered> || std::is_same_v<T, ev::PacksWithoutWeight>)
          return OutboxItem{std::string(kPackKind), PackBody(happened).dump()};
        else if constexpr (std::is_same_v<T, ev::AlarmChanged>)
          return OutboxItem{std::string(kAlarmKind), AlarmBody(happened).dump()};
        else if constexpr (std::is_same_v<T, ev::ServiceAction> || std::is_same_v<T, ev::NominalSet>)
          return OutboxItem{std::string(kAuditKind), AuditBody(happened).dump()};
        else
          return std::nullopt;
      },
      event);
}

std::string PackMessage(int machine, const std::vector<OutboxRow>& rows) {
  Json packs = Json::array();
  for (const OutboxRow& row : rows) packs.push_back(NumberedBody(row));
  // The machine number comes from the caller, not from the rows. SendOutbox passes only
  // consecutive pack rows of one machine.
  return Json{{"machine", machine}, {"packs", std::move(packs)}}.dump();
}

std::string SingleMessage(const OutboxRow& row) {
  Json message{{"machine", row.machine}};
  const Json numbered = NumberedBody(row);
  // The result lists "machine" first, then "seq", then the body's keys in their stored order.
  for (const auto& [key, value] : numbered.items()) message[key] = value;
  return message.dump();
}

std::string StatusMessage(bool online, const std::string& installation) {
  return Json{{"status", online ? "online" : "offline"}, {"installation", installation}}.dump();
}

std::optional<ConsoleStatus> ParseStatusMessage(const std::string& text) {
  const Json json = Json::parse(text, nullptr, false);
  // A text without a string "status" is not a status message. Any string other than "online"
  // counts as offline.
  if (!json.is_object() || !json.contains("status") || !json["status"].is_string()) return std::nullopt;
  ConsoleStatus status;
  status.online = json["status"] == "online";
  // A missing or non-string installation stays empty, and StatusSeen skips an empty installation.
  if (json.contains("installation") && json["installation"].is_string())
    status.installation = json["installation"].get<std::string>();
  return status;
}

}  // namespace plant
