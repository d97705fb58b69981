// Forms that write the unit's values never write a value the console has not
// read on this visit: "Basis" and the counts pop-up opened before the unit
// has answered say that the values are being read, show no number, refuse
// F2/F4 and write nothing until the values have come in; a line that loses
// replies does not make them write a value that nobody chose. And F1 in
// "Nulstellen", Help everywhere else, asks before it zeroes lane A.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"

namespace e2e {
namespace {

constexpr int kBucketCloseTime = 143;
constexpr int kProductWeight = 147;
constexpr int kAutoTareInterval = 145;
constexpr int kCountA = 304;
constexpr int kCountB = 305;

const std::string kToBasicSettings = std::string(kToBackupTab) + "Shift+Tab\n";

std::string Shown(const ScreenDump& dump, int id) { return Trimmed(dump.Find(id).text); }

std::vector<unsigned char> ReadProgram(const ConsoleSession& session, const char* name) {
  return test_support::ReadFileBytes(session.VxworkFile(name));
}

// Opened while the unit is silent (before its first reply, and for longer
// than a lost reply explains): no number in any field, a line that says
// why, F4 and F2 refused with a box, typing ignored, nothing sent and no
// program touched. Once the unit answers, the screen reads the block by
// itself and shows it.
TEST(ValuesNotReadE2E, BasicSettingsOpenedBeforeTheUnitAnswersWriteNothing) {
  ConsoleSession session;
  session.WriteProgram(0, 1000, "Programma");
  const std::vector<unsigned char> before = ReadProgram(session, "PRG_00.USR");
  session.sim().Control("silent on");
  session.Start(kToBasicSettings +
                Script({"wait 6000", "dump opened", "type 045", "F4", "dump refused", "Enter", "F2", "Enter",
                        "dump still", "await go", "until 0,80", "dump read", "F4", "dump unchanged", "quit"}));
  const ScreenDump opened = session.WaitForDump("opened", 60000);
  ASSERT_TRUE(opened.Shows("Basisinstellingen (vast)"));
  for (int id : {kBucketCloseTime, kProductWeight, kAutoTareInterval}) EXPECT_EQ(Shown(opened, id), "----") << id;
  EXPECT_TRUE(opened.Shows("Geen verbinding: instellingen niet gelezen"));
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Instellingen nog niet gelezen:"));
  EXPECT_TRUE(refused.Shows("niets geschreven"));
  const ScreenDump still = session.WaitForDump("still");
  EXPECT_TRUE(still.Shows("Basisinstellingen (vast)")) << "F2 refused does not leave";
  EXPECT_EQ(Shown(still, kBucketCloseTime), "----") << "typing is ignored while nothing is known";

  session.sim().Control("silent off");
  session.Go("go");
  const ScreenDump read = session.WaitForDump("read", 60000);
  EXPECT_EQ(Shown(read, kBucketCloseTime), "0,80");
  EXPECT_EQ(Shown(read, kAutoTareInterval), "20");
  EXPECT_FALSE(read.Shows("Geen verbinding: instellingen niet gelezen"));
  EXPECT_TRUE(session.WaitForDump("unchanged").Shows("Niets gewijzigd: niets geschreven"));
  session.Finish();
  EXPECT_TRUE(session.sim().TraceLines("RX 31 11").empty()) << session.sim().Trace();
  EXPECT_EQ(ReadProgram(session, "PRG_00.USR"), before);
}

// A line that drops and spoils a share of the replies: the settings block
// comes in whole or not at all, a changed value is written exactly as
// typed, no other value is written, and the programs get the unit's own
// values beside it.
TEST(ValuesNotReadE2E, BasicSettingsOverAFaultyLineWriteOnlyTheChangedValue) {
  for (const char* seed : {"3", "11"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    ConsoleSession session({"--production", "off", "--baud-pace", "--fault-rate", "0.15", "--seed", seed});
    session.WriteProgram(0, 1000, "Programma");
    std::vector<unsigned char> expected = ReadProgram(session, "PRG_00.USR");
    session.Start("await go\n" + kToBasicSettings +
                  Script({"until 0,80", "dump read", "type 045", "F4", "await go-quit", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    const ScreenDump read = session.WaitForDump("read", 60000);
    EXPECT_EQ(Shown(read, kProductWeight), "100");
    ASSERT_TRUE(test_support::WaitUntil(60000, [&] {
      // After the write the screen reads the unit's settings again.
      return PolledOnAfterWriteAndRead(session.sim().Trace(), ReceivedCommand(17, 3, 0, 450), 3);
    })) << session.sim().Trace();
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      // The six settings at offsets 59 to 70: 450 typed, the unit's others.
      const std::vector<uint16_t> settings = {450, 100, 250, 300, 20, 1500};
      for (std::size_t i = 0; i < settings.size(); ++i) {
        expected.at(59 + 2 * i) = static_cast<unsigned char>(settings[i]);
        expected.at(60 + 2 * i) = static_cast<unsigned char>(settings[i] >> 8);
      }
      return ReadProgram(session, "PRG_00.USR") == expected;
    }));
    session.Go("go-quit");
    session.Finish();
    for (const std::string& line : session.sim().TraceLines("RX 31 11"))
      EXPECT_EQ(line, ReceivedCommand(17, 3, 0, 450)) << "a value nobody typed went out";
  }
}

// The counts pop-up opened before the first live reply shows no count and
// F2 writes nothing; once the unit has reported its counts they are shown,
// and F2 writes only the lane the operator changed.
TEST(ValuesNotReadE2E, TheCountsPopUpWritesOnlyALaneTheOperatorChanged) {
  ConsoleSession session;
  session.sim().Control("silent on");
  // F9 does nothing here: it gives the pop-up a turn to take the counts
  // before the dump.
  session.Start(Script({"wait 1000", "F4", "dump opened", "type 7", "F2", "dump refused", "Enter", "await go", "F9",
                        "dump read", "type 4321", "F2", "await go-quit", "quit"}));
  const ScreenDump opened = session.WaitForDump("opened", 30000);
  EXPECT_EQ(Shown(opened, kCountA), "-----");
  EXPECT_EQ(Shown(opened, kCountB), "-----");
  EXPECT_TRUE(opened.Shows("Aantallen nog niet ontvangen"));
  EXPECT_TRUE(session.WaitForDump("refused").Shows("niets geschreven"));
  session.sim().Control("silent off");
  WaitUntilLive(session);
  WaitForPolls(session, 3);
  session.Go("go");
  const ScreenDump read = session.WaitForDump("read");
  EXPECT_NE(Shown(read, kCountA), "-----");
  EXPECT_FALSE(read.Shows("Aantallen nog niet ontvangen"));
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] {
    return PolledOnAfter(session.sim().Trace(), ReceivedCommand(17, 1, 0, 4321), 3);
  })) << session.sim().Trace();
  session.Go("go-quit");
  session.Finish();
  for (const std::string& line : session.sim().TraceLines("RX 31 11"))
    EXPECT_EQ(line, ReceivedCommand(17, 1, 0, 4321)) << "lane B was not changed";
}

// "F1 A Nulstellen": F1 is Help on every other screen, so here it asks
// first, on "Nee"; No (Esc) zeroes nothing, Yes zeroes lane A. F2 zeroes lane
// B at once, as it always has.
TEST(ValuesNotReadE2E, FOneInTheResetPopUpAsksBeforeZeroingLaneA) {
  ConsoleSession session;
  session.Start(Script({"await live", "F5", "F1", "dump asked", "Esc", "dump declined", "F1", "Left", "Enter",
                        "await go-quit", "quit"}));
  GoWhenLive(session);
  const ScreenDump asked = session.WaitForDump("asked");
  EXPECT_TRUE(asked.Shows("Aantal verpakt A nulstellen?"));
  const ScreenDump declined = session.WaitForDump("declined");
  EXPECT_TRUE(declined.Shows("Aantal verpakt nulstellen")) << "the pop-up stays after No";
  EXPECT_TRUE(session.sim().TraceLines(ReceivedCommand(7, 8, 0)).empty()) << "No zeroes nothing";
  ASSERT_TRUE(session.sim().WaitForTrace(ReceivedCommand(7, 8, 0), 20000)) << session.sim().Trace();
  session.Go("go-quit");
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_TRUE(session.sim().TraceLines(ReceivedCommand(7, 9, 0)).empty()) << "lane B is not zeroed";
  EXPECT_NE(run.exit_code, -1);
}

}  // namespace
}  // namespace e2e
