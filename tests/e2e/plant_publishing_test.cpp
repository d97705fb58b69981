// The console publishing to a real Mosquitto broker (Debian's) while it runs
// the simulated weigher: what a plant reading zelo/<machine>/# gets, across
// broker outages and console restarts, and how the console takes a broker
// that refuses it.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/console_counts.h"
#include "console_session.h"
#include "plant_messages.h"
#include "plant/mqtt_outbox.h"
#include "platform/sqlite_database.h"
#include "support/fake_mqtt_broker.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_listener.h"
#include "support/network.h"

namespace e2e {
namespace {

using nlohmann::json;
using test_support::MqttBroker;
using test_support::MqttListener;

constexpr int kMachine = 12;
constexpr const char* kPackTopic = "zelo/12/pack";
constexpr const char* kStatusTopic = "zelo/12/status";

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// A weigher in automatic operation with program 05 (500 g) running, packs
// every 200 to 300 ms once production is switched on, at the real line
// speed.
class PlantSession {
 public:
  PlantSession() : session_({"--production", "off", "--baud-pace", "--pack-interval", "200:300"}) {
    MachineSettings machine;
    machine.machine_number = kMachine;
    session_.WriteMachineConfig(machine);
    session_.WriteProgram(4, 500, "KAAS 500G");
    session_.WriteSaveFile("PRG_04.USR", true);
  }
  ConsoleSession& console() { return session_; }
  const std::string& directory() const { return broker_dir_.path(); }

  void StartConsole(const std::string& url, const std::string& script = "await end\nquit\n",
                    const std::map<std::string, std::string>& environment = {}) {
    auto with_url = environment;
    with_url["ZELO_MQTT"] = url;
    session_.Start(script, {}, with_url);
  }
  // The packs in the unit's page 0 replies so far.
  std::vector<SeenPack> PacksOfTheUnit() { return PacksInTrace(session_.sim().TraceLines("TX 32 03 00 00")); }
  // Stops production, and the packs the unit made once the last of them
  // has been reported (two live pages after the stop: it may still be on
  // its way in the first).
  std::vector<SeenPack> StopProduction() {
    session_.Control("production off");
    const std::size_t pages = session_.sim().TraceLines("TX 32 03 00 00").size();
    EXPECT_TRUE(test_support::WaitUntil(20000, [&] { return session_.sim().TraceLines("TX 32 03 00 00").size() >= pages + 2; }))
        << "the unit's live page was not polled after the stop";
    return PacksOfTheUnit();
  }
  std::string Output() const { return test_support::ReadFileText(session_.SessionFile("console-output.txt")); }

 private:
  ConsoleSession session_;
  test_support::TempDir broker_dir_;
};

test_support::ListenerSettings ListenerOn(int port) {
  test_support::ListenerSettings settings;
  settings.port = port;
  return settings;
}

// Every pack the unit made reaches the reader once, in order, numbered
// one by one from 1: none skipped, none given twice.
void ExpectEveryPackOnceInOrder(const MqttListener& listener, const std::vector<SeenPack>& made,
                                const std::string& console_output) {
  ASSERT_TRUE(listener.WaitFor(
      [&](const auto& messages) { return PackCount(messages, kPackTopic) >= static_cast<int>(made.size()); },
      60000))
      << PackCount(listener.Messages(), kPackTopic) << " of " << made.size() << "\n" << console_output;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // anything more would show now
  const ReceivedPacks received = PacksReceived(listener.Messages(), kPackTopic);
  EXPECT_EQ(received.Packs(), made);
  EXPECT_EQ(received.contradicting, 0);
  EXPECT_EQ(received.out_of_order, 0);
  ASSERT_FALSE(received.by_sequence.empty());
  EXPECT_EQ(received.by_sequence.begin()->first, 1);
  EXPECT_EQ(received.by_sequence.rbegin()->first, static_cast<int64_t>(received.by_sequence.size()));
}

bool StatusIs(const std::vector<test_support::ReceivedMessage>& messages, const std::string& status) {
  return !messages.empty() && json::parse(messages.back().payload)["status"] == status;
}

// ---------------------------------------------------------------- state

TEST(PlantPublishingE2E, RetainedStateAndCountsMatchTheScreen) {
  PlantSession plant;
  MqttBroker broker(plant.directory());
  MqttListener listener(ListenerOn(broker.port()));
  plant.StartConsole(broker.Url(), "await produced\ndump shown\nawait end\nquit\n");
  ASSERT_TRUE(plant.console().sim().WaitForTrace("RX 31 09", 20000)) << "the program never went to the unit";
  plant.console().Control("to-pack A 50");
  plant.console().Control("production on");
  ASSERT_TRUE(listener.WaitFor([](const auto& messages) { return PackCount(messages, kPackTopic) >= 4; }, 30000));
  // The screen is read once the last pack has been counted, so that what
  // it shows is final.
  plant.StopProduction();
  plant.console().Go("produced");
  const ScreenDump shown = plant.console().WaitForDump("shown");
  const std::pair<const char*, std::array<int, 3>> lanes[] = {{"A", {117, 119, 123}}, {"B", {118, 120, 124}}};
  json shown_counts = {{"total", *app::ShownNumber(shown.Find(116).text)}};
  for (const auto& [lane, ids] : lanes)
    shown_counts["lanes"][lane] = {{"to_pack", *app::ShownNumber(shown.Find(ids[0]).text)},
                                   {"delivered", *app::ShownNumber(shown.Find(ids[1]).text)},
                                   {"rate_per_hour", *app::ShownNumber(shown.Find(ids[2]).text)}};

  // The retained messages a reader gets when it comes now. The console sends
  // a change within a second or so, each lane's count as it comes: an
  // earlier message may still match one lane and not the other.
  json state;
  json counts;
  const bool matched = test_support::WaitUntil(15000, [&] {
    state = json::parse(test_support::RetainedMessage(broker.port(), "zelo/12/state"), nullptr, false);
    counts = json::parse(test_support::RetainedMessage(broker.port(), "zelo/12/counts"), nullptr, false);
    return !state.is_discarded() && !counts.is_discarded() && counts == shown_counts &&
           state["status_line"]["text"] == Trimmed(shown.Find(131).text);
  });
  ASSERT_TRUE(matched) << state.dump() << "\n" << counts.dump() << "\nshown: " << shown_counts.dump();
  EXPECT_EQ(state["machine"], kMachine);
  EXPECT_EQ(state["program"]["number"], 5);
  EXPECT_EQ(state["program"]["name"], Trimmed(shown.Find(130).text));
  EXPECT_EQ(state["program"]["delivery"], "delivered");
  EXPECT_EQ(state["set_weight"]["text"], Trimmed(shown.Find(125).text));
  EXPECT_EQ(state["set_weight"]["g"], 500);
  EXPECT_EQ(state["mode"], "automatic");
  EXPECT_EQ(state["link"], "up");
  EXPECT_EQ(state["alarm"], nullptr);
  EXPECT_EQ(state["version"], "05.07");
  EXPECT_GT(counts["lanes"]["A"]["delivered"].get<int>(), 0);
  plant.console().Go("end");
  plant.console().Finish();
}

// Before the unit's first reply the console knows neither hand nor
// automatic operation, nor the set weight, nor the counts: the retained
// state and counts say so with null, rather than a guess. Once the unit has
// answered they are its values, the grams whole, also for an accumulation
// program (1/32 kg).
TEST(PlantPublishingE2E, NothingTheUnitHasNotToldIsPublishedAndGramsAreWhole) {
  struct Case {
    const char* name;
    uint16_t target;
    uint16_t flags;
    int grams;
  };
  for (const Case& c : {Case{"grams", 500, 0, 500}, Case{"accumulation", 33, 0x0002, 1031}}) {
    SCOPED_TRACE(c.name);
    PlantSession plant;
    plant.console().WriteProgram(4, c.target, "KAAS", c.flags);
    MqttBroker broker(plant.directory());
    plant.console().sim().Control("hand on");
    plant.console().sim().Control("silent on");
    plant.StartConsole(broker.Url());
    json state;
    json counts;
    const auto read_retained = [&] {
      state = json::parse(test_support::RetainedMessage(broker.port(), "zelo/12/state"), nullptr, false);
      counts = json::parse(test_support::RetainedMessage(broker.port(), "zelo/12/counts"), nullptr, false);
      return !state.is_discarded() && !counts.is_discarded();
    };
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return read_retained() && state["link"] == "down"; }))
        << state.dump() << "\n" << plant.Output();
    EXPECT_TRUE(plant.console().sim().TraceLines("TX ").empty()) << "the unit has said nothing yet";
    EXPECT_EQ(state["mode"], nullptr);
    EXPECT_EQ(state["set_weight"], nullptr);
    EXPECT_EQ(state["program"]["number"], 5);  // the operator's choice, restored
    EXPECT_EQ(state["program"]["delivery"], nullptr);
    EXPECT_EQ(counts["total"], nullptr);
    for (const char* lane : {"A", "B"})
      for (const char* field : {"to_pack", "delivered", "rate_per_hour"})
        EXPECT_EQ(counts["lanes"][lane][field], nullptr) << lane << " " << field;

    plant.console().sim().Control("silent off");
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      return read_retained() && state["link"] == "up" && state["program"]["delivery"] == "delivered" &&
             state["set_weight"].is_object() && state["set_weight"]["g"] == c.grams && !counts["total"].is_null();
    })) << state.dump() << "\n" << counts.dump();
    EXPECT_TRUE(state["set_weight"]["g"].is_number_integer()) << state.dump();
    EXPECT_EQ(state["mode"], "hand");
    EXPECT_TRUE(counts["total"].is_number_integer()) << counts.dump();
    plant.console().Go("end");
    plant.console().Finish();
  }
}

// ---------------------------------------------------------------- packs

struct OutageCase {
  const char* name;
  int outage_s;  // 0: the broker stays up
};

class PacksAcrossOutages : public testing::TestWithParam<OutageCase> {};

// The unit makes packs before, during and after the broker's outage; the
// plant gets every one of them, each under one sequence number, in order,
// and nothing else.
TEST_P(PacksAcrossOutages, EveryPackArrivesOnceInOrder) {
  PlantSession plant;
  MqttBroker broker(plant.directory());
  MqttListener listener(ListenerOn(broker.port()));
  plant.StartConsole(broker.Url());
  ASSERT_TRUE(plant.console().sim().WaitForTrace("RX 31 09", 20000));
  plant.console().Control("production on");
  ASSERT_TRUE(listener.WaitFor([](const auto& messages) { return PackCount(messages, kPackTopic) >= 5; }, 30000));
  if (GetParam().outage_s > 0) {
    broker.Kill();
    std::this_thread::sleep_for(std::chrono::seconds(GetParam().outage_s));
    broker.Start();
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::vector<SeenPack> made = plant.StopProduction();
  ASSERT_GT(made.size(), 10u);
  ExpectEveryPackOnceInOrder(listener, made, plant.Output());
  plant.console().Go("end");
  plant.console().Finish();
}

// Five seconds keeps a broken connection, its notice and a reconnection in
// every run; the thirty-second case is the outage a plant sees when its
// broker restarts, with the back-off at its longest pause.
INSTANTIATE_TEST_SUITE_P(Outages, PacksAcrossOutages,
                         testing::Values(OutageCase{"NoOutage", 0}, OutageCase{"FiveSeconds", 5},
                                         OutageCase{"ThirtySeconds", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Packs made while the broker is down wait in the outbox, also through a
// console that is killed and started again; when the broker comes back they
// all arrive, numbered on from where the first run stopped.
TEST(PlantPublishingE2E, OutboxOfAKilledConsoleIsDeliveredWhenTheBrokerComesBack) {
  PlantSession plant;
  MqttBroker broker(plant.directory());
  MqttListener listener(ListenerOn(broker.port()));
  // The reader's subscription has to outlive the broker's outage, or what
  // the console delivers before the reader is back goes to nobody.
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return listener.Subscribed(); }));
  broker.Stop();
  plant.StartConsole(broker.Url());
  ASSERT_TRUE(plant.console().sim().WaitForTrace("RX 31 09", 20000));
  plant.console().Control("production on");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::size_t made_first = plant.StopProduction().size();
  ASSERT_GT(made_first, 4u);
  // Killed once every pack is in the outbox (the record commits once a
  // second).
  const auto in_outbox = [&] {
    std::string error;
    auto db = platform::SqlDatabase::Open(plant.console().VxworkFile("production.db"),
                                          platform::SqlDatabase::Mode::ReadOnly, error);
    if (!db) return int64_t{-1};
    platform::SqlStatement query = db->Prepare("SELECT count(*) FROM mqtt_outbox");
    return query.Step() == platform::SqlStatement::StepResult::Row ? query.Int(0) : int64_t{-1};
  };
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return in_outbox() == static_cast<int64_t>(made_first); }))
      << in_outbox() << " of " << made_first << " packs in the outbox";
  plant.console().Signal(SIGKILL);
  plant.console().Finish();
  EXPECT_EQ(in_outbox(), static_cast<int64_t>(made_first)) << "the kill lost what was in the outbox";

  // Packs count from the second console's first look at the live page.
  const std::size_t polls = plant.console().sim().TraceLines("RX 31 01 00").size();
  plant.StartConsole(broker.Url());
  ASSERT_TRUE(test_support::WaitUntil(
      20000, [&] { return plant.console().sim().TraceLines("RX 31 01 00").size() > polls + 2; }));
  plant.console().Control("production on");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::vector<SeenPack> made = plant.StopProduction();
  ASSERT_GT(made.size(), made_first);
  broker.Start();
  ASSERT_TRUE(listener.WaitFor(
      [&](const auto& messages) { return PackCount(messages, kPackTopic) >= static_cast<int>(made.size()); },
      60000))
      << PackCount(listener.Messages(), kPackTopic) << " of " << made.size() << "\n" << plant.Output();
  const ReceivedPacks received = PacksReceived(listener.Messages(), kPackTopic);
  EXPECT_EQ(received.Packs(), made);
  EXPECT_EQ(received.contradicting, 0);
  EXPECT_EQ(received.out_of_order, 0);
  EXPECT_EQ(received.by_sequence.rbegin()->first, static_cast<int64_t>(received.by_sequence.size()));
  std::string error;
  auto outbox = plant::MqttOutbox::Open(plant.console().VxworkFile("production.db"), error);
  ASSERT_TRUE(test_support::WaitUntil(5000, [&] { return outbox->Count(error) == 0; }));
  plant.console().Go("end");
  plant.console().Finish();
}

// A broker that takes the connection and then acknowledges nothing (it
// answers pings, so the keepalive does not catch it): twice in a row here.
// The operator is told once, in a box over the main screen; each time the
// console leaves it after the wait for an acknowledgement and connects
// afresh. The third connection reaches a real broker: the plant gets every
// pack, also those sent into the silence, each under one number.
TEST(PlantPublishingE2E, ABrokerThatAcknowledgesNothingIsLeftAndNoPackIsLost) {
  constexpr const char* kNotice = "MQTT-broker bevestigt niets; opnieuw verbinden";
  PlantSession plant;
  MqttBroker broker(plant.directory());
  MqttListener listener(ListenerOn(broker.port()));
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return listener.Subscribed(); }));
  test_support::FakeMqttBroker silent(test_support::FakeBrokerManner::NeverAcknowledges, broker.port(), 2);
  plant.StartConsole(silent.Url(), std::string("until ") + kNotice + "\ndump told\nEnter\nawait end\nquit\n");
  ASSERT_TRUE(plant.console().sim().WaitForTrace("RX 31 09", 20000));
  plant.console().Control("production on");
  const ScreenDump told = plant.console().WaitForDump("told", 60000);
  EXPECT_TRUE(told.Shows(kNotice));
  ASSERT_TRUE(test_support::WaitUntil(60000, [&] { return silent.Connects() >= 3; })) << plant.Output();
  EXPECT_GT(silent.PackPublishes(), 0) << "no pack message was sent into the silence";
  ASSERT_TRUE(listener.WaitFor([](const auto& messages) { return PackCount(messages, kPackTopic) >= 1; }, 30000));
  ExpectEveryPackOnceInOrder(listener, plant.StopProduction(), plant.Output());
  plant.console().Go("end");
  plant.console().Finish();
  const std::string output = plant.Output();
  EXPECT_EQ(output.find(kNotice), output.rfind(kNotice)) << "told more than once:\n" << output;
  EXPECT_NE(output.find("no PUBACK for"), std::string::npos) << output;
  EXPECT_NE(output.find("the broker acknowledges again"), std::string::npos) << output;
}

// ---------------------------------------------------------------- status

struct EndCase {
  const char* name;
  bool killed;  // killed, or ended by the operator
};

class ConsoleEnds : public testing::TestWithParam<EndCase> {};

// Killed, the broker says it for the console through its last will; ended
// properly, the console says it itself.
TEST_P(ConsoleEnds, StatusGoesOffline) {
  PlantSession plant;
  MqttBroker broker(plant.directory());
  MqttListener listener(ListenerOn(broker.port()));
  plant.StartConsole(broker.Url(), "await end\nquit\n");
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return StatusIs(listener.MessagesOn(kStatusTopic), "online"); }))
      << plant.Output();
  if (GetParam().killed)
    plant.console().Signal(SIGKILL);
  else
    plant.console().Go("end");
  plant.console().Finish();
  EXPECT_TRUE(test_support::WaitUntil(10000, [&] { return StatusIs(listener.MessagesOn(kStatusTopic), "offline"); }));
  EXPECT_EQ(json::parse(test_support::RetainedMessage(broker.port(), kStatusTopic))["status"], "offline");
}

INSTANTIATE_TEST_SUITE_P(Ends, ConsoleEnds, testing::Values(EndCase{"Killed", true}, EndCase{"Quit", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
