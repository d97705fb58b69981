// The console polling the simulated unit and showing production live on the
// main operation screen, as an operator would see it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "console_session.h"

namespace e2e {
namespace {

constexpr int kStatusLine = 131;

int ParseCounter(const std::string& output, const std::string& name) {
  const auto at = output.find(name + ":");
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + name.size() + 1);
}

TEST(LiveValuesE2E, PollStartsOnPageOneAndTheMainScreenMovesToPageZero) {
  ConsoleSession session;
  session.Start("await live\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00 00 00 00 32", 20000)) << session.sim().Trace();
  session.Go("live");
  const auto run = session.Finish();
  EXPECT_EQ(run.exit_code, 1);
  const std::string trace = session.sim().Trace();
  const auto first_page1 = trace.find("RX 31 01 01 00 00 00 33");
  const auto first_page0 = trace.find("RX 31 01 00 00 00 00 32");
  ASSERT_NE(first_page1, std::string::npos);
  ASSERT_NE(first_page0, std::string::npos);
  EXPECT_LT(first_page1, first_page0);
  EXPECT_EQ(trace.find("RX 31 01 01"), first_page1);  // the very first request
}

TEST(LiveValuesE2E, CountsAndTotalsAsTheUnitReportsThem) {
  ConsoleSession session;
  session.sim().Control("total 1234567");
  session.sim().Control("to-pack A 50");
  session.sim().Control("to-pack B 7");
  session.sim().Control("count A 1");
  session.sim().Control("set-weight 1250");
  session.Start("await live\ndump shown\nquit\n");
  // The first answer writes the values over the longer texts of the screen,
  // keeping their blanks; the second writes them as they are. The console
  // polls the live page a third time once it has that answer.
  ASSERT_TRUE(test_support::WaitUntil(
      20000, [&] { return session.sim().TraceLines("RX 31 01 00 00 00 00 32").size() >= 3; }))
      << "the console never polled the live page three times:\n"
      << session.sim().Trace();
  session.Go("live");
  const ScreenDump shown = session.WaitForDump("shown");
  session.Finish();
  EXPECT_EQ(shown.Find(116).text, "1.234.567");
  EXPECT_EQ(shown.Find(117).text, "   50");
  EXPECT_EQ(shown.Find(119).text, "    1");
  EXPECT_TRUE(shown.Shows("1,250 kg"));
}

TEST(LiveValuesE2E, LaneJumpsRestartThePackRate) {
  ConsoleSession session;
  session.Start(
      "await go-lane-a-7\ndump after-7\n"
      "await go-lane-a-10\ndump after-10\n"
      "await go-lane-a-12\ndump after-12\n"
      "await go-lane-b-5\ndump after-b\nquit\n");
  session.Control("set-weight 1000");
  session.Control("pack-weight A 1003");
  session.Control("count A 7");
  session.Go("go-lane-a-7");
  const ScreenDump after_7 = session.WaitForDump("after-7");
  EXPECT_EQ(after_7.Find(126).text, "1,003 kg ");  // a count that moved shows the pack
  EXPECT_EQ(after_7.Find(127).text, "A");

  session.Control("count A 8");
  session.Control("count A 10");  // a jump: the rate starts afresh with this pack
  session.Go("go-lane-a-10");
  EXPECT_EQ(session.WaitForDump("after-10").Find(123).text, "    0");

  session.Control("count A 11");
  session.Control("count A 12");  // three stamps since the jump
  session.Go("go-lane-a-12");
  EXPECT_NE(session.WaitForDump("after-12").Find(123).text, "    0");

  // The same jump on lane B shows nothing of that pack.
  session.Control("pack-weight B 2222");
  session.Control("count B 5");
  session.Go("go-lane-b-5");
  const ScreenDump after_b = session.WaitForDump("after-b");
  EXPECT_EQ(after_b.Find(127).text, "A");
  EXPECT_EQ(after_b.Find(126).text, "1,003 kg ");
  session.Finish();
}

TEST(LiveValuesE2E, PacksFourSecondsApartShowNineHundredAnHour) {
  ConsoleSession session;
  session.Start("await go-done\ndump rate\nquit\n");
  session.Control("set-weight 500");
  // The four seconds between the packs are what the rate measures: long
  // enough that the console's own delay in seeing a pack (one poll, some
  // 80 ms on the real line, more on a loaded machine) stays within the
  // tolerance.
  for (int pack = 0; pack < 3; ++pack) {
    if (pack > 0) std::this_thread::sleep_for(std::chrono::seconds(4));
    session.sim().Control("deliver A 505");
  }
  session.Control("phase 0");
  session.Go("go-done");
  const int rate = std::atoi(session.WaitForDump("rate").Find(123).text.c_str());
  session.Finish();
  // The exact arithmetic is unit-tested.
  EXPECT_NEAR(rate, 900, 90);
}

TEST(LiveValuesE2E, StatusLineShowsTheMostSeriousReport) {
  ConsoleSession session;
  session.Start(
      "await go-phase\ndump phase\nawait go-alarm\ndump alarm\nawait go-error\ndump error\n"
      "await go-fault\ndump fault\nquit\n");
  session.Control("flags 0x0043");
  session.Control("phase 1");
  session.Go("go-phase");
  const ShownObject phase = session.WaitForDump("phase").Find(kStatusLine);
  EXPECT_EQ(phase.text.substr(0, 24), "AB-    00  Wacht op flap");
  EXPECT_EQ(phase.type, 5);

  session.Control("bucket-state 3 34");
  session.Control("alarm 0x0004");
  session.Go("go-alarm");
  const ShownObject alarm = session.WaitForDump("alarm").Find(kStatusLine);
  EXPECT_EQ(alarm.text.substr(0, 21), "Channel 03 : verstopt");
  EXPECT_EQ(alarm.type, 13);  // red text

  session.Control("unit-error 6 14");
  session.Go("go-error");
  EXPECT_EQ(session.WaitForDump("error").Find(kStatusLine).text.substr(0, 22), "Rekenen : Span minimum");

  session.Control("fault emergency on");
  session.Go("go-fault");
  EXPECT_EQ(session.WaitForDump("fault").Find(kStatusLine).text.substr(0, 17), "Storing : Nooduit");
  session.Finish();
}

TEST(LiveValuesE2E, NoUnitAnsweringShowsTheLinkErrorInRed) {
  ConsoleSession session;
  session.sim().Control("silent on");
  // After the line shows the error the console runs on for 2.4 s: the
  // rounds of silence counted in that time are the rate asserted below.
  session.Start("until Communicatie fout met WEEGUNIT\ndump broken\nwait 2400\nquit\n");
  const ShownObject line = session.WaitForDump("broken").Find(kStatusLine);
  EXPECT_EQ(line.text, "Communicatie fout met WEEGUNIT");
  EXPECT_EQ(line.type, 17);
  const auto run = session.Finish();
  // One silence of about 1.15 s a round, each followed by a resync and a new
  // poll: some three rounds in four seconds.
  const int time = ParseCounter(run.output, "time");
  EXPECT_GE(time, 2) << run.output;
  EXPECT_LE(time, 4) << run.output;
  EXPECT_GE(session.sim().TraceLines("SKIP 78").size(), 2u);
}

TEST(LiveValuesE2E, TheLinkRecoversWhenTheUnitAnswersAgain) {
  ConsoleSession session;
  session.sim().Control("silent on");
  session.Start("until Communicatie fout met WEEGUNIT\ndump down\nawait go-back\ndump back\nquit\n");
  EXPECT_EQ(session.WaitForDump("down").Find(kStatusLine).type, 17);
  // Control returns once the console has polled the live page three times
  // since: it has the unit's replies again.
  session.Control("silent off");
  session.Go("go-back");
  const ShownObject line = session.WaitForDump("back").Find(kStatusLine);
  EXPECT_NE(line.type, 17);
  EXPECT_NE(line.text, "Communicatie fout met WEEGUNIT");
  session.Finish();
}

TEST(LiveValuesE2E, TheParameterBlockIsStoredWhenTheUnitAsksForIt) {
  ConsoleSession session;
  session.Start("await go-stored\nquit\n");
  // A fresh unit first asks for a program; the console, having none, says so.
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 0D 09 01 00 00 48"));
  session.Control("request parameters on");
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 04 00 00 00 00 35"));  // "stored", after command 3
  session.Control("phase 0");
  session.Go("go-stored");
  session.Finish();
  EXPECT_EQ(session.sim().TraceLines("RX 31 03 00 00 00 00 34").size(), 1u);
  const auto parameters = test_support::ReadFileBytes(session.VxworkFile("prametrs.vxw"));
  ASSERT_EQ(parameters.size(), 130u);
  EXPECT_EQ(std::string(parameters.begin(), parameters.begin() + 8), "WEEGUNIT");
  EXPECT_EQ(parameters[128], 1);  // received from the unit
  EXPECT_EQ(parameters[129], 0);
}

TEST(LiveValuesE2E, AUnitOfAnotherProtocolVersionStopsTheConsole) {
  ConsoleSession session({"--production", "off", "--baud-pace", "--protocol-version", "2"});
  // The console stops by itself at the unit's first answer; the script only
  // waits (Finish gives up after 30 s).
  session.Start("await never\n");
  const auto run = session.Finish();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("ZLEO doesn't match ColdFire (ZELO=3, CF=2)\n\nERROR STOP"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace e2e
