// The console when the weighing unit stops answering and comes back, and
// when it packs on a lane the main screen hides: what the operator sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "audit_entries.h"
#include "console_session.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr int kStatusLine = 131;
constexpr int kPackWeight = 126;
constexpr int kPackLane = 127;
constexpr int kCountA = 119;
constexpr int kCountB = 120;
// Total, to pack A and B, packed A and B, over-weight A and B, rate A and B,
// the set weight and the last pack's weight.
constexpr int kLiveObjects[] = {116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
// Lane B's column head and its count, over-weight and rate objects.
constexpr int kLaneBObjects[] = {419, 118, 120, 122, 124};
constexpr int kLabel = 1;
constexpr int kHidden = 22;
constexpr const char* kUnreachable = "Weegunit niet bereikbaar:";
constexpr const char* kNothingSwitched = "niets omgeschakeld";

bool HasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find(part) != std::string::npos) found.push_back(line);
    start = end + 1;
  }
  return found;
}

// ------------------------------------------------------- the unit goes away

enum class Outage {
  Paused,  // the unit's process is held and goes on later: its line stays
  Killed,  // the unit's process ends: its line is gone for good
};

struct OutageCase {
  const char* name;
  Outage outage;
  std::vector<std::string> simulator_options;
};

void PrintTo(const OutageCase& c, std::ostream* out) { *out << c.name; }

class UnitOutage : public testing::TestWithParam<OutageCase> {};

// Once the unit has not answered for the link-down limit, the main screen's
// live values turn to dashes in their places (the red status line says
// why); hand/automatic (F2) and emptying (F7) are refused at once with a box
// that says the unit is not reachable and nothing was switched, reset (F8)
// with one that says nothing was sent; none of the commands is ever sent,
// and the audit trail keeps each as refused. When the unit answers again, the values are live:
// the last ones come back, and what the unit reports shows again.
TEST_P(UnitOutage, ValuesShowNotLiveAndSwitchesAreRefusedUntilTheUnitAnswers) {
  const OutageCase& c = GetParam();
  const bool comes_back = c.outage == Outage::Paused;
  ConsoleSession session(c.simulator_options);
  session.sim().Control("set-weight 1000");
  const std::string queue_log = session.SessionFile("queue.log");
  session.Start(std::string("await go-live\nuntil 1,003 kg\ndump live\n") +
                    "await go-down\nuntil -,--- kg\ndump stale\n"
                    "F2\nuntil " + kNothingSwitched + "\ndump refused-hand\nEnter\n"
                    "F7\nuntil " + kNothingSwitched + "\ndump refused-emptying\nEnter\n" +
                    "F8\nuntil niets verzonden\ndump refused-reset\nEnter\n" +
                    (comes_back ? "await go-back\nuntil 1,007 kg\ndump back\n" : "") + "quit\n",
                {}, {{"ZELO_QUEUE_LOG", queue_log}});
  WaitUntilLive(session);
  session.Control("pack-weight A 1003");
  session.Control("count A 3");
  session.Go("go-live");
  const ScreenDump live = session.WaitForDump("live", 30000);
  EXPECT_EQ(live.Find(kCountA).text, "    3");
  EXPECT_EQ(live.Find(kPackWeight).text, "1,003 kg ");

  if (c.outage == Outage::Paused) {
    session.sim().Pause();
  } else {
    session.sim().Stop();
  }
  session.Go("go-down");
  const ScreenDump stale = session.WaitForDump("stale", 30000);
  for (const int id : kLiveObjects) {
    const std::string& text = stale.Find(id).text;
    EXPECT_FALSE(HasDigit(text)) << "object " << id << " still shows \"" << text << "\"";
    EXPECT_NE(text.find('-'), std::string::npos) << "object " << id << " shows \"" << text << "\"";
  }
  EXPECT_EQ(stale.Find(kPackWeight).text, "-,--- kg ");
  EXPECT_EQ(stale.Find(kCountA).text, "    -");
  EXPECT_EQ(stale.Find(kPackLane).text, "A");
  EXPECT_EQ(stale.Find(kStatusLine).text, "Communicatie fout met WEEGUNIT");

  for (const char* name : {"refused-hand", "refused-emptying"}) {
    const ScreenDump refused = session.WaitForDump(name);
    EXPECT_TRUE(refused.Shows(kUnreachable)) << name;
    EXPECT_TRUE(refused.Shows(kNothingSwitched)) << name;
  }
  EXPECT_TRUE(session.WaitForDump("refused-reset").Shows("niets verzonden"));

  if (comes_back) {
    session.sim().Resume();
    session.Control("pack-weight A 1007");
    session.Control("count A 4");
    session.Go("go-back");
    const ScreenDump back = session.WaitForDump("back", 30000);
    EXPECT_EQ(back.Find(kCountA).text, "    4");
    EXPECT_EQ(back.Find(kPackWeight).text, "1,007 kg ");
    EXPECT_EQ(Trimmed(back.Find(125).text), "1,000 kg");
    EXPECT_NE(back.Find(kStatusLine).text, "Communicatie fout met WEEGUNIT");
  }
  const auto run = session.Finish();
  EXPECT_EQ(run.exit_code, 1) << run.output;

  // Refused at once (the link had been down for the limit), never sent: the
  // queue's record, and for a unit that came back its own trace.
  const std::string log = test_support::ReadFileText(queue_log);
  const auto refused = LinesWith(log, " REFUSED link-down ");
  ASSERT_EQ(refused.size(), 4u) << log;  // F2, F7, and the two commands of F8
  EXPECT_TRUE(refused[0].find(" 31 0D 09 0B ") != std::string::npos ||
              refused[0].find(" 31 0E 09 0B ") != std::string::npos)
      << refused[0];
  EXPECT_NE(refused[1].find(" 31 07 0"), std::string::npos) << refused[1];
  EXPECT_TRUE(LinesWith(log, " SENT ").empty()) << log;
  EXPECT_TRUE(LinesWith(log, " GIVEN-UP ").empty()) << log;
  if (comes_back) {
    const std::string trace = session.sim().Trace();
    for (const char* frame : {"RX 31 0D 09 0B", "RX 31 0E 09 0B", "RX 31 07 01", "RX 31 07 02", "RX 31 07 05"})
      EXPECT_TRUE(LinesWith(trace, frame).empty()) << frame << " reached the unit";
  }
  std::vector<std::string> audited;
  for (const record::AuditEntry& entry : AuditEntries(session)) audited.push_back(entry.action + " " + entry.subject);
  EXPECT_EQ(audited, (std::vector<std::string>{"command refused F2 Hand / Auto", "command refused F7 Leegmaken",
                                               "command refused F8 Reset"}));
}

INSTANTIATE_TEST_SUITE_P(
    UnitOutageE2E, UnitOutage,
    testing::Values(OutageCase{"Paused", Outage::Paused, {"--production", "off", "--baud-pace"}},
                    OutageCase{"Killed", Outage::Killed, {"--production", "off", "--baud-pace"}},
                    OutageCase{"PausedOnAFaultyLine",
                               Outage::Paused,
                               {"--production", "off", "--baud-pace", "--fault-rate", "0.05", "--seed", "11"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test screen shows the buckets' values live too: dashes while the unit
// is away, its values again once it answers.
TEST(UnitOutageE2E, TheTestScreensBucketValuesShowNotLiveWhileTheUnitIsAway) {
  constexpr int kBucket1 = 159;
  ConsoleSession session;
  session.sim().Control("bucket-value 1 1234");
  session.Start(kHandOperation + kToTestScreen +
                Script({"until 1,234", "dump values", "await go-down", "until -,---", "dump stale", "await go-back",
                        "until 1,235", "dump back", "Esc", "quit"}));
  WaitUntilLive(session);
  session.Go("live");
  EXPECT_EQ(Trimmed(session.WaitForDump("values", 30000).Find(kBucket1).text), "1,234");
  session.sim().Pause();
  session.Go("go-down");
  const ScreenDump stale = session.WaitForDump("stale", 30000);
  EXPECT_EQ(Trimmed(stale.Find(kBucket1).text), "-,---");
  for (const int id : {160, 161, 162}) EXPECT_FALSE(HasDigit(stale.Find(id).text)) << id;
  session.sim().Resume();
  session.sim().Control("bucket-value 1 1235");
  session.Go("go-back");
  EXPECT_EQ(Trimmed(session.WaitForDump("back", 30000).Find(kBucket1).text), "1,235");
  session.Finish();
}

// ------------------------------------------------------- a hidden lane packs

class HiddenLaneB : public testing::TestWithParam<std::vector<std::string>> {};

// The machine configuration hides lane B (Losb off). Packs on lane A leave
// it hidden; once the unit counts a pack on lane B, the main screen shows
// the lane with its count, rather than let it pack unseen.
TEST_P(HiddenLaneB, IsShownOnceTheUnitPacksThere) {
  ConsoleSession session(GetParam());
  session.Start(
      "await live\ndump start\n"
      "await go-lane-a\nuntil 1,005 kg\ndump lane-a\n"
      "await go-lane-b\nuntil 1,006 kg\ndump lane-b\nquit\n");
  WaitUntilLive(session);
  session.Go("live");
  const ScreenDump start = session.WaitForDump("start");
  for (const int id : kLaneBObjects) ASSERT_EQ(start.Find(id).type, kHidden) << id;

  session.Control("set-weight 1000");
  session.Control("deliver A 1005");
  session.Go("go-lane-a");
  const ScreenDump lane_a = session.WaitForDump("lane-a", 30000);
  for (const int id : kLaneBObjects) EXPECT_EQ(lane_a.Find(id).type, kHidden) << id;

  session.Control("deliver B 1006");
  session.Go("go-lane-b");
  const ScreenDump lane_b = session.WaitForDump("lane-b", 30000);
  for (const int id : kLaneBObjects) EXPECT_EQ(lane_b.Find(id).type, kLabel) << id;
  EXPECT_EQ(lane_b.Find(kCountB).text, "    1");
  EXPECT_EQ(lane_b.Find(kPackLane).text, "B");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(UnitOutageE2E, HiddenLaneB,
                         testing::Values(std::vector<std::string>{"--production", "off", "--baud-pace"},
                                         std::vector<std::string>{"--production", "off", "--baud-pace",
                                                                  "--fault-rate", "0.05", "--seed", "11"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "CleanLine" : "FaultyLine"); });

}  // namespace
}  // namespace e2e
