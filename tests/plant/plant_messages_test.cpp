#include "plant/plant_messages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace plant {
namespace {

namespace ev = machine_events;
using nlohmann::json;

// 2024-03-05 13:07:09.123 UTC
constexpr int64_t kTimeMs = 1709644029123;

struct ItemCase {
  const char* name;
  ev::Event event;
  const char* kind;
  const char* body;
};

TEST(PlantMessages, OutboxItemsOfTheEventsThePlantIsToldOneByOne) {
  ev::ServiceAction saved{kTimeMs, ev::ServiceKind::ProgramSaved, ev::AccessLevel::ServicePassword, "PRG_04.USR",
                          {{"Naam", "KAAS", "K\x84S"}, {"Gewicht", "500", "510"}}};
  const ItemCase cases[] = {
      {"pack", ev::PackDelivered{kTimeMs, 'B', 4, 503, 500, false}, "pack",
       R"({"time":"2024-03-05T13:07:09.123Z","lane":"B","program":5,"count":1,"weight_g":503})"},
      {"accumulation pack", ev::PackDelivered{kTimeMs, 'A', 0, 33, 32, true}, "pack",
       R"({"time":"2024-03-05T13:07:09.123Z","lane":"A","program":1,"count":1,"weight_g":1031})"},
      {"packs without weight", ev::PacksWithoutWeight{kTimeMs, 'A', -1, 3}, "pack",
       R"({"time":"2024-03-05T13:07:09.123Z","lane":"A","program":null,"count":3,"weight_g":null})"},
      {"alarm raised", ev::AlarmChanged{kTimeMs, true, "Bak 3 : overbelast"}, "alarm",
       R"({"time":"2024-03-05T13:07:09.123Z","event":"raised","text":"Bak 3 : overbelast"})"},
      {"alarm cleared", ev::AlarmChanged{kTimeMs, false, "Noodstop"}, "alarm",
       R"({"time":"2024-03-05T13:07:09.123Z","event":"cleared","text":"Noodstop"})"},
      {"service action, code page 437 text", saved, "audit",
       "{\"time\":\"2024-03-05T13:07:09.123Z\",\"access\":\"service password\",\"action\":\"program saved\","
       "\"subject\":\"PRG_04.USR\",\"changes\":[{\"field\":\"Naam\",\"old\":\"KAAS\",\"new\":\"K\xC3\xA4S\"},"
       "{\"field\":\"Gewicht\",\"old\":\"500\",\"new\":\"510\"}]}"},
      {"nominal quantity", ev::NominalSet{kTimeMs, 4, 500000, 495000, ev::AccessLevel::AccessCode}, "audit",
       R"({"time":"2024-03-05T13:07:09.123Z","access":"access code","action":"nominal quantity set","subject":"PRG_04.USR","changes":[{"field":"nominal_g","old":"500000","new":"495000"}]})"},
  };
  for (const ItemCase& item : cases) {
    SCOPED_TRACE(item.name);
    const auto made = OutboxItemOf(item.event);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, item.kind);
    EXPECT_EQ(made->body, item.body);
  }
}

TEST(PlantMessages, StateAndCountEventsGoOutAsAWholeInstead) {
  const ev::Event whole[] = {ev::ProgramStarted{}, ev::HandModeChanged{}, ev::LinkChanged{}, ev::CountWentBack{}};
  for (const ev::Event& event : whole) EXPECT_FALSE(OutboxItemOf(event));
}

TEST(PlantMessages, MessagesFromOutboxRowsCarryTheirSequenceNumbers) {
  const std::vector<plant::OutboxRow> packs = {
      {7, 12, 41, "pack", R"({"lane":"A","count":1,"weight_g":503})"},
      {8, 12, 42, "pack", R"({"lane":"B","count":2,"weight_g":null})"},
  };
  EXPECT_EQ(PackMessage(12, packs),
            R"({"machine":12,"packs":[{"seq":41,"lane":"A","count":1,"weight_g":503},)"
            R"({"seq":42,"lane":"B","count":2,"weight_g":null}]})");
  const plant::OutboxRow alarm{9, 12, 43, "alarm", R"({"event":"raised","text":"Noodstop"})"};
  EXPECT_EQ(SingleMessage(alarm), R"({"machine":12,"seq":43,"event":"raised","text":"Noodstop"})");
  EXPECT_EQ(TopicOf(12, kPackKind), "zelo/12/pack");
  EXPECT_EQ(StatusMessage(true, "0a1b2c3d4e5f"), R"({"status":"online","installation":"0a1b2c3d4e5f"})");
  EXPECT_EQ(StatusMessage(false, "0a1b2c3d4e5f"), R"({"status":"offline","installation":"0a1b2c3d4e5f"})");
  const auto read = ParseStatusMessage(StatusMessage(true, "0a1b2c3d4e5f"));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->online);
  EXPECT_EQ(read->installation, "0a1b2c3d4e5f");
  EXPECT_FALSE(ParseStatusMessage("not json"));
  EXPECT_FALSE(ParseStatusMessage(R"({"state":1})"));
}

}  // namespace
}  // namespace plant
