// Values the operator sends to the weighing unit, over a line that loses and
// spoils answers or a unit that stops answering, and a unit that sends a
// block so slowly that waiting for it whole would hold the console.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "console_session.h"
#include "frame_lines.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr int kToPackA = 117;
constexpr int kToPackB = 118;

// The trace line of a value write (command 17) as the unit receives it.
std::string ValueWrite(int item, int value) { return ReceivedCommand(17, item, 0, value); }

std::string Trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Five in a hundred answers lost and five spoiled, at the real line speed:
// both counts still reach the unit, and the main screen shows them.
TEST(ValueWritesE2E, CountsReachTheUnitOverAFaultyLine) {
  for (const char* write_ack : {"status", "byte"}) {
    SCOPED_TRACE(write_ack);
    ConsoleSession session({"--production", "off", "--baud-pace", "--drop-rate", "0.05", "--corrupt-rate", "0.05",
                            "--seed", "23", "--write-ack", write_ack});
    session.Start("await go\nF4\ntype 123\nDown\ntype 456\nF2\nawait written\ndump main\nquit\n");
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_TRUE(test_support::WaitUntil(
        60000, [&] { return PolledOnAfter(session.sim().Trace(), ValueWrite(1, 123), 5); }))
        << session.sim().Trace();
    session.Go("written");
    const ScreenDump main = session.WaitForDump("main");
    EXPECT_EQ(Trimmed(main.Find(kToPackA).text), "123");
    EXPECT_EQ(Trimmed(main.Find(kToPackB).text), "456");
    session.Finish();
    // Lane B goes before lane A; a write is sent again only while its
    // execution has not been seen.
    const std::vector<std::string> b = session.sim().TraceLines(ValueWrite(2, 456));
    const std::vector<std::string> a = session.sim().TraceLines(ValueWrite(1, 123));
    EXPECT_FALSE(b.empty());
    EXPECT_FALSE(a.empty());
    const std::string trace = session.sim().Trace();
    EXPECT_LT(trace.rfind(ValueWrite(2, 456)), trace.find(ValueWrite(1, 123)));
  }
}

// A unit that does not answer: the first count is given up once the link has
// stayed down for the limit, the operator is told which count was not
// written, and the second is not sent at all.
TEST(ValueWritesE2E, ACountTheUnitDidNotTakeIsNamedAndTheRestIsNotSent) {
  ConsoleSession session;
  session.Start("await go\nF4\ntype 123\nDown\ntype 456\nF2\nwait 9000\ndump box\nEnter\nwait 500\ndump closed\nquit\n");
  WaitUntilLive(session);
  session.sim().Control("silent on");
  session.Go("go");
  const ScreenDump box = session.WaitForDump("box", 30000);
  EXPECT_TRUE(box.Shows("Fout"));
  EXPECT_TRUE(box.Shows("Aantal B"));
  EXPECT_TRUE(box.Shows("niet geschreven naar WEEGUNIT"));
  EXPECT_FALSE(session.WaitForDump("closed").Shows("niet geschreven naar WEEGUNIT"));
  session.Finish();
  // Lane B's write goes out only if the unit answers once more after F2; a
  // silent unit may never see it. Lane A's is never sent.
  EXPECT_TRUE(session.sim().TraceLines(ValueWrite(1, 123)).empty());
}

// The counts pop-up opens at 50 for lane A; the unit counts down to 39 while
// it is open. 50 typed again is the operator's count and is written. A
// count the unit's word cannot hold (70000), or no count at all, is refused
// with a box and the pop-up stays open; nothing is written for it.
TEST(ValueWritesE2E, ACountTypedAgainIsWrittenAndOneThatCannotBeIsRefused) {
  for (const bool faulty : {false, true}) {
  SCOPED_TRACE(faulty ? "one reply in ten lost or spoiled" : "a clean line");
  ConsoleSession session(faulty ? std::vector<std::string>{"--production", "off", "--baud-pace", "--fault-rate", "0.1",
                                                           "--seed", "9"}
                                : std::vector<std::string>{"--production", "off", "--baud-pace"});
  session.Start("await go\nF4\nuntil not -----\nawait go-counted\ntype 50\nF2\nawait written\n"
                "F4\nuntil not -----\ntype 70000\nF2\ndump refused\nEnter\ndump open\nDel\nDel\nDel\nDel\nDel\n"
                "F2\ndump refused-empty\nEnter\nEsc\nwait 500\ndump main\nquit\n");
  WaitUntilLive(session);
  session.Control("to-pack A 50");
  session.Go("go");
  session.Control("to-pack A 39");
  session.Go("go-counted");
  EXPECT_TRUE(test_support::WaitUntil(30000, [&] { return PolledOnAfter(session.sim().Trace(), ValueWrite(1, 50), 3); }))
      << session.sim().Trace();
  session.Go("written");
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Invoer niet geldig"));
  EXPECT_TRUE(refused.Shows("Toegestaan: 0 .. 65535"));
  EXPECT_TRUE(session.WaitForDump("open").Shows("Aantallen instellen")) << "the pop-up stays open";
  EXPECT_TRUE(session.WaitForDump("refused-empty").Shows("Invoer niet geldig"));
  EXPECT_TRUE(session.WaitForDump("main").Has(kToPackA));
  session.Finish();
  EXPECT_EQ(session.sim().TraceLines("RX 31 11").size(), session.sim().TraceLines(ValueWrite(1, 50)).size())
      << "nothing but the 50 was written: " << session.sim().Trace();
  }
}

// The unit asks for its parameter block and then sends it one byte a
// second, so the block would take over two minutes. The console gives each
// wait for it up after the block limit: keys, '@' and Ctrl-C still work.
TEST(ValueWritesE2E, ATricklingUnitDoesNotHoldTheKeys) {
  struct Case {
    const char* name;
    bool ctrl_c;
  };
  for (const Case& c : {Case{"at key", false}, Case{"Ctrl-C", true}}) {
    SCOPED_TRACE(c.name);
    ConsoleSession session({"--production", "off", "--baud-pace", "--trickle-ms", "1000"});
    session.Start(c.ctrl_c ? "await go\nF3\ndump info\nwait 600000\n" : "await go\nF3\ndump info\ntype @\n");
    WaitUntilLive(session);
    session.sim().Control("request parameters on");
    ASSERT_TRUE(session.sim().WaitForTrace("RX 31 03", 10000));
    session.Go("go");
    // The Info window opens while the block still trickles in.
    EXPECT_TRUE(session.WaitForDump("info", 20000).Has(497));
    if (c.ctrl_c) session.Signal(SIGINT);
    const test_support::ConsoleRun run = session.Finish(20000);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // The block that did not come whole counts as a reply that ended in a
    // silence.
    EXPECT_NE(run.output.find("@ line:0  time:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("time:0 "), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace e2e
