// The test screen ("Testen", the second tab of the options menu) against the
// simulated weighing unit: the live bucket values and states of both bucket
// screens, the commands of its keys in hand operation, the choice of test
// value with TestInfo, and the over-weight statistics behind F4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "screen_picture.h"

namespace e2e {
namespace {

constexpr int kBucketLine = 303;
constexpr int kTestValueNumber = 125;
constexpr int kTestValueName = 126;
constexpr int kFirstValue = 159;  // bucket 1; 160 bucket 2, ...
constexpr int kStatisticsButton = 204;

const ShownObject& BucketButton(const ScreenDump& dump, int bucket) {
  const std::string text = bucket < 10 ? "  0" + std::to_string(bucket) : "  " + std::to_string(bucket);
  for (const ShownObject& object : dump.objects)
    if (object.id == 142 && object.text == text) return object;
  throw std::runtime_error("no button of bucket " + std::to_string(bucket));
}

std::string Value(const ScreenDump& dump, int id) { return Trimmed(dump.Find(id).text); }

// Waits until the console has polled the bucket screens' page (1) `count`
// more times; the bucket screens ask for it every other poll, between live
// pages. It sends a poll only once the answer to the frame before is in, so
// with two or more the screen shows the unit's answer to a poll sent after
// what the test changed before this call (and a text shorter than the one
// it replaced has lost its padding, which only the first answer needs).
void WaitForAnswers(ConsoleSession& session, std::size_t count) {
  constexpr const char* kPageOnePoll = "RX 31 01 01";
  const std::size_t polls = session.sim().TraceLines(kPageOnePoll).size();
  ASSERT_TRUE(test_support::WaitUntil(
      20000, [&] { return session.sim().TraceLines(kPageOnePoll).size() >= polls + count; }))
      << "the console stopped polling:\n"
      << session.sim().Trace();
}

// What the unit reports, and what each bucket screen makes of it.
TEST(TestScreenE2E, BothBucketScreensShowTheUnitsBucketValuesStatesAndOutputs) {
  ConsoleSession session;
  // Each dump waits for the unit's page-1 answer to reach the screen: the
  // first value on the test screen, the converter count on the calibration
  // screen; the test changes the unit's state and lets the script go on once
  // the console has taken the unit's answers since.
  session.Start("await go\n" + kToTestScreen +
                Script({"until 1,234", "dump test", "await go-unknown", "dump unknown-state", "await go-empty",
                        "dump empty-state", "Tab", "until 3980", "dump calibration", "quit"}));
  WaitUntilLive(session);
  for (const char* line : {"bucket-value 1 1234", "bucket-value 2 -50", "bucket-value 10 7100", "bucket-state 1 18",
                           "outputs 0x1F", "buckets-on 0x0205"})
    session.Control(line);
  session.Go("go");

  const ScreenDump test = session.WaitForDump("test");
  EXPECT_EQ(Value(test, kFirstValue), "1,234");
  EXPECT_EQ(Value(test, kFirstValue + 1), "-0,050");
  EXPECT_EQ(Value(test, 168), "7,100");  // bucket 10
  EXPECT_EQ(Value(test, kFirstValue + 2), "0,000");
  EXPECT_EQ(test.Find(451).text, "kg");
  EXPECT_EQ(test.Find(kBucketLine).text, "Baan 1 : ijkgewicht gewenst");
  // Flap (0x04), discharge A (0x08) and B (0x10), continue A (0x01) and B
  // (0x02): all on.
  for (int id : {203, 209, 210, 211, 212}) EXPECT_EQ(test.Find(id).highlight, 2) << id;
  // Buckets 1, 3 and 10 switched on.
  for (int bucket = 1; bucket <= 10; ++bucket)
    EXPECT_EQ(BucketButton(test, bucket).highlight, bucket == 1 || bucket == 3 || bucket == 10 ? 2 : 0) << bucket;

  // A state code past the text table shows its number; the empty entries of
  // the table show nothing.
  session.sim().Control("bucket-state 1 200");
  WaitForAnswers(session, 3);
  session.Go("go-unknown");
  EXPECT_EQ(session.WaitForDump("unknown-state").Find(kBucketLine).text, "Baan 1 : 200 geen text");
  session.sim().Control("bucket-state 1 45");
  session.sim().Control("outputs 0x04");
  WaitForAnswers(session, 3);
  session.Go("go-empty");
  const ScreenDump empty = session.WaitForDump("empty-state");
  EXPECT_EQ(Trimmed(empty.Find(kBucketLine).text), "Baan 1 :");
  for (int id : {209, 210, 211, 212}) EXPECT_EQ(empty.Find(id).highlight, 0) << id;
  EXPECT_EQ(empty.Find(203).highlight, 2);

  // Converter counts: card zero 25, 3955 counts for 7100 g.
  const ScreenDump calibration = session.WaitForDump("calibration");
  EXPECT_EQ(Value(calibration, kFirstValue), "712");
  EXPECT_EQ(Value(calibration, kFirstValue + 1), "-2");
  EXPECT_EQ(Value(calibration, 168), "3980");
  EXPECT_EQ(calibration.Find(203).highlight, 0) << "F3 has no output here";
  EXPECT_EQ(BucketButton(calibration, 3).highlight, 2);
  EXPECT_EQ(BucketButton(calibration, 2).highlight, 0);
  session.Finish();
  EXPECT_EQ(CommandsReceived(session, {"RX 31 0D 01 03", "RX 31 0E 01 03"}),
            (std::vector<std::string>{ReceivedCommand(14, 1, 3), ReceivedCommand(13, 1, 3)}));
}

// Every key of the screen in hand operation, on bucket 2: the unit gets the
// commands in the order of the keys, and the buttons follow what it reports.
TEST(TestScreenE2E, FunctionKeysPutTheirCommandsOnTheLineInOrder) {
  const auto c = [](int a, int b, int item) { return ReceivedCommand(a, b, item); };
  const std::vector<std::string> prefixes = {"RX 31 07",    "RX 31 0D 00", "RX 31 0E 00", "RX 31 0D 04",
                                             "RX 31 0D 08", "RX 31 0D 0A", "RX 31 0E 0A"};
  // Each key, the commands it puts on the line, and the dump taken once the
  // unit has answered them. The toggles (F3, F11, F12) look at the buttons,
  // which show what the unit last reported, so each key waits for that.
  struct Step {
    const char* key;
    std::vector<std::string> commands;
    const char* dump;
  };
  const std::vector<Step> steps = {
      {"F3", {c(13, 10, 2)}, nullptr},  // flap
      {"F5", {c(13, 0, 1)}, nullptr},   // bucket 2 on
      {"F6", {c(14, 0, 1)}, "off"},     // and off
      {"F7", {c(13, 8, 1)}, nullptr},   // discharge
      {"F8", {c(13, 4, 1)}, nullptr},   // tare
      {"F9", {c(13, 10, 3)}, nullptr},  // one discharge on A
      {"F10", {c(13, 10, 4)}, nullptr},  // and on B
      // Continue A: off, so the other lane first; then on, so switched off.
      {"F11", {c(14, 10, 1), c(13, 10, 0)}, "continue-a"},
      {"F11", {c(14, 10, 0)}, nullptr},
      {"F12", {c(14, 10, 0), c(13, 10, 1)}, nullptr},  // continue B
      {"F12", {c(14, 10, 1)}, nullptr},
      {"F3", {c(14, 10, 2)}, "outputs-off"},  // the flap back
      {"Alt+F5", {c(7, 14, 0)}, nullptr},     // all buckets on
      {"Alt+F6", {c(7, 15, 0)}, "all-off"},   // and off
      {"Alt+F7", {c(7, 16, 0)}, nullptr},
      {"Alt+F8", {c(7, 13, 0)}, nullptr},
  };
  std::vector<std::string> keys = {"Down"};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    keys.push_back(steps[i].key);
    keys.push_back("await answered-" + std::to_string(i));
    if (steps[i].dump != nullptr) keys.push_back(std::string("dump ") + steps[i].dump);
  }
  for (const char* last : {"F2", "dump left", "quit"}) keys.push_back(last);
  std::string script = kHandOperation + kToTestScreen;
  for (const std::string& key : keys) script += key + "\n";

  ConsoleSession session;
  session.Start(script);
  GoWhenLive(session);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].key);
    expected.insert(expected.end(), steps[i].commands.begin(), steps[i].commands.end());
    // The console polls again once it has the unit's answer to the last
    // command: the screen shows what the unit reported after it.
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      return CommandsReceived(session, prefixes).size() >= expected.size() &&
             PolledOnAfter(session.sim().Trace(), expected.back(), 2);
    })) << "the unit never answered the commands of step " << i << ":\n"
        << session.sim().Trace();
    session.Go("answered-" + std::to_string(i));
  }
  const ScreenDump off = session.WaitForDump("off");
  EXPECT_EQ(BucketButton(off, 2).highlight, 0);
  EXPECT_EQ(BucketButton(off, 1).highlight, 2);
  const ScreenDump continue_a = session.WaitForDump("continue-a");
  EXPECT_EQ(continue_a.Find(211).highlight, 2);
  EXPECT_EQ(continue_a.Find(203).highlight, 2);  // the flap, since F3
  const ScreenDump outputs_off = session.WaitForDump("outputs-off");
  for (int id : {203, 211, 212}) EXPECT_EQ(outputs_off.Find(id).highlight, 0) << id;
  const ScreenDump all_off = session.WaitForDump("all-off");
  for (int bucket = 1; bucket <= 10; ++bucket) EXPECT_EQ(BucketButton(all_off, bucket).highlight, 0) << bucket;
  EXPECT_TRUE(session.WaitForDump("left").Shows("F2 Hand / Auto"));
  session.Finish();
  EXPECT_EQ(CommandsReceived(session, prefixes), expected);
}

TEST(TestScreenE2E, OutsideHandOperationTheKeysSendNothing) {
  ConsoleSession session;
  session.Start(kToTestScreen + Script({"F5", "dump on", "Enter", "F3", "dump flap", "Enter", "F11", "dump continue",
                                        "Enter", "Alt+F5", "dump all-on", "Enter", "dump after", "quit"}));
  for (const char* name : {"on", "flap", "continue", "all-on"})
    EXPECT_TRUE(session.WaitForDump(name).Shows("Mag alleen in handbediening")) << name;
  EXPECT_TRUE(session.WaitForDump("after").Has(kStatisticsButton));
  session.Finish();
  EXPECT_TRUE(CommandsReceived(session, {"RX 31 07", "RX 31 0D 00", "RX 31 0D 0A", "RX 31 0E 0A"}).empty());
}

// F2 while the unit does not answer sends nothing (the operator is told so),
// so the machine is not in hand operation and the test screen's guard still
// holds.
TEST(TestScreenE2E, AHandSwitchThatNeverReachedTheUnitDoesNotOpenTheGuard) {
  ConsoleSession session;
  session.sim().Control("silent on");
  session.Start("F2\ndump refused\nEnter\n" + kToTestScreen + Script({"F5", "dump guard", "Enter", "quit"}));
  EXPECT_TRUE(session.WaitForDump("refused").Shows("niets omgeschakeld"));
  EXPECT_TRUE(session.WaitForDump("guard").Shows("Mag alleen in handbediening"));
  session.Finish();
  EXPECT_TRUE(CommandsReceived(session, {"RX 31 0D 09 0B", "RX 31 0D 00"}).empty());
}

// With TestInfo the unit is told which value to report per bucket (unit item
// 9); pound mode converts only the values that are weights.
TEST(TestScreenE2E, AltDigitsChooseTheTestValueAndOnlyWeightsTurnIntoPounds) {
  ConsoleSession session;
  MachineSettings machine;
  machine.test_info = true;
  machine.pounds = true;
  session.WriteMachineConfig(machine);
  // Each dump waits until the screen shows the choice the unit executed and
  // the unit's next page-1 answer has shown bucket 1 in its unit (pounds for
  // a weight, the number itself otherwise).
  session.Start("await go\n" + kToTestScreen +
                Script({"until Istgewicht (ALT 0-9)", "until 2,205", "dump entry", "Alt+7", "altup", "until Status",
                        "until 1,000", "dump status", "Alt+8", "altup", "until IJkwaarde", "until 2,205",
                        "dump calibration-value", "Alt+1", "Alt+5", "until Delta trillen [px]", "until 1,000",
                        "dump fifteen", "Alt+1", "Alt+0", "until Delta gewicht", "until 2,205", "dump ten", "quit"}));
  WaitUntilLive(session);
  session.Control("bucket-value 1 1000");
  session.Go("go");
  struct Expected {
    const char* dump;
    const char* number;
    const char* name;
    const char* bucket_1;
  };
  const Expected steps[] = {
      {"entry", "0", "Istgewicht (ALT 0-9)", "2,205"},
      {"status", "7", "Status", "1,000"},
      {"calibration-value", "8", "IJkwaarde", "2,205"},
      {"fifteen", "11", "Delta trillen [px]", "1,000"},
      {"ten", "10", "Delta gewicht", "2,205"},
  };
  for (const Expected& step : steps) {
    SCOPED_TRACE(step.dump);
    const ScreenDump dump = session.WaitForDump(step.dump);
    EXPECT_EQ(Value(dump, kTestValueNumber), step.number);
    EXPECT_EQ(Value(dump, kTestValueName), step.name);
    EXPECT_EQ(Value(dump, kFirstValue), step.bucket_1);
    EXPECT_EQ(dump.Find(451).text, "lb");
  }
  session.Finish();
  EXPECT_EQ(CommandsReceived(session, {"RX 31 11"}),
            (std::vector<std::string>{ReceivedCommand(17, 9, 0, 0), ReceivedCommand(17, 9, 0, 7),
                                      ReceivedCommand(17, 9, 0, 8), ReceivedCommand(17, 9, 0, 11),
                                      ReceivedCommand(17, 9, 0, 10)}));
}

// Without Test Info, Alt and digits choose a bucket (BucketScreensE2E), never
// a test value.
TEST(TestScreenE2E, WithoutTestInfoAltDigitsChooseNoTestValue) {
  ConsoleSession session;
  MachineSettings machine;
  machine.pounds = true;
  session.WriteMachineConfig(machine);
  // After the keys the test lets the unit answer a few polls: a test value
  // chosen by mistake would have been written and shown by then.
  session.Start("await go\n" + kToTestScreen +
                Script({"until 2,205", "dump entry", "Alt+7", "altup", "Alt+1", "Alt+5", "altup", "dump keys-taken",
                        "await go-after", "dump after", "quit"}));
  WaitUntilLive(session);
  session.Control("bucket-value 1 1000");
  session.Go("go");
  session.WaitForDump("keys-taken");
  WaitForAnswers(session, 4);
  session.Go("go-after");
  for (const char* name : {"entry", "after"}) {
    const ScreenDump dump = session.WaitForDump(name);
    EXPECT_EQ(dump.Find(kTestValueNumber).type, 22) << name;
    EXPECT_EQ(dump.Find(kTestValueName).type, 22) << name;
    EXPECT_EQ(Value(dump, kFirstValue), "2,205") << name;
  }
  session.Finish();
  EXPECT_TRUE(CommandsReceived(session, {"RX 31 11"}).empty());
}

// A unit that does not take the choice: the operator is told which value was
// not written, and the screen keeps showing the choice the unit has.
TEST(TestScreenE2E, ATestValueTheUnitDidNotTakeIsNamedAndNotShown) {
  ConsoleSession session;
  MachineSettings machine;
  machine.test_info = true;
  session.WriteMachineConfig(machine);
  // The screen tells the unit its choice on entry only while the link is up.
  // The box comes once the link has been down for its limit.
  session.Start("await live\n" + kToTestScreen +
                Script({"await go", "Alt+3", "altup", "until niet geschreven naar WEEGUNIT", "dump box", "Enter",
                        "dump after", "quit"}));
  GoWhenLive(session);
  ASSERT_TRUE(session.sim().WaitForTrace(ReceivedCommand(17, 9, 0, 0), 20000));
  WaitForAnswers(session, 3);
  session.sim().Control("silent on");
  session.Go("go");
  const ScreenDump box = session.WaitForDump("box", 30000);
  for (const char* line : {"Fout", "Living gewicht", "niet geschreven naar WEEGUNIT"})
    EXPECT_TRUE(box.Shows(line)) << line;
  const ScreenDump after = session.WaitForDump("after");
  EXPECT_EQ(Value(after, kTestValueNumber), "0");
  EXPECT_EQ(Value(after, kTestValueName), "Istgewicht (ALT 0-9)");
  session.Finish();
}

// ---------------------------------------------------------------------------
// Over-weight statistics.

constexpr Colour kYellow{255, 255, 17};

// The highest row of bar i that is yellow in the picture, or -1. The bars
// stand on y = 307, six wide, nine apart from x = 97.
int TopOfBar(const ScreenPicture& picture, int i) {
  const int x = 97 + 9 * i + 3;
  for (int y = 150; y <= 310; ++y)
    if (picture.At(x, y) == kYellow) return y;
  return -1;
}

// The text lines of the statistics shown as text, in table order (trailing
// blanks of longer texts they replaced taken off).
std::vector<std::string> TextLines(const ScreenDump& dump) {
  std::vector<std::string> lines;
  for (const ShownObject& object : dump.objects)
    if (object.id == 0 && object.type == 1) {
      std::string text = object.text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      lines.push_back(text);
    }
  return lines;
}

int CountOfType(const ScreenDump& dump, int type) {
  int count = 0;
  for (const ShownObject& object : dump.objects) count += object.id == 0 && object.type == type ? 1 : 0;
  return count;
}

TEST(TestScreenE2E, OverweightStatisticsShowBarsAndPagesOfClasses) {
  ConsoleSession session;
  session.Start("await go\n" + kToTestScreen +
                Script({"F4", "snap chart.png", "dump chart", "F3", "dump text-0", "PgDn", "dump text-1",
                        "PgDn", "dump text-2", "PgDn", "dump text-2-again", "PgUp", "PgUp", "PgUp",
                        "dump text-0-again", "F4", "dump chart-again", "F3", "F2", "dump back", "F4",
                        "dump reopened", "Esc", "quit"}));
  WaitUntilLive(session);
  // Packs of a 1000 g program: over-weights of 1 g (class 0) ten times, 2 g
  // (class 1) five times, 11 g (class 10) and 24000 g (class 38) once.
  session.Control("set-weight 1000");
  const struct {
    int weight;
    int packs;
  } deliveries[] = {{1001, 10}, {1002, 5}, {1011, 1}, {25000, 1}};
  for (const auto& delivery : deliveries)
    for (int i = 0; i < delivery.packs; ++i) session.Control("deliver A " + std::to_string(delivery.weight));
  session.Go("go");

  const ScreenDump chart = session.WaitForDump("chart");
  EXPECT_TRUE(chart.Shows("Overgewicht statistiek"));
  EXPECT_EQ(CountOfType(chart, 18), 50);  // the bars
  const ScreenPicture picture = ReadScreenPicture(session.SessionFile("chart.png"));
  ASSERT_TRUE(picture.ok) << picture.error;
  // Heights 147 (the largest count), 147 x 5 / 10 = 73, 147 / 10 = 14, and
  // 0 for an empty class (a bar of one row).
  EXPECT_EQ(TopOfBar(picture, 0), 307 - 147);
  EXPECT_EQ(TopOfBar(picture, 1), 307 - 73);
  EXPECT_EQ(TopOfBar(picture, 10), 307 - 14);
  EXPECT_EQ(TopOfBar(picture, 38), 307 - 14);
  EXPECT_EQ(TopOfBar(picture, 2), 307);

  const ScreenDump text_0 = session.WaitForDump("text-0");
  EXPECT_EQ(CountOfType(text_0, 18), 0);
  const std::vector<std::string> page_0 = TextLines(text_0);
  ASSERT_EQ(page_0.size(), 15u);
  EXPECT_EQ(page_0[0], "van:00000 tot 001  cnt:10");
  EXPECT_EQ(page_0[1], "van:00001 tot 002  cnt:5");
  EXPECT_EQ(page_0[2], "van:00002 tot 003  cnt:0");
  EXPECT_EQ(page_0[10], "van:00010 tot 012  cnt:1");
  EXPECT_EQ(page_0[14], "van:00018 tot 020  cnt:0");
  const std::vector<std::string> page_1 = TextLines(session.WaitForDump("text-1"));
  ASSERT_EQ(page_1.size(), 15u);
  EXPECT_EQ(page_1[0], "van:00020 tot 025  cnt:0");
  EXPECT_EQ(page_1[14], "van:00800 tot 900  cnt:0");
  // The last page: classes 30 to 38 and six empty lines; PgDn stays there.
  const std::vector<std::string> page_2 = TextLines(session.WaitForDump("text-2"));
  ASSERT_EQ(page_2.size(), 15u);
  EXPECT_EQ(page_2[0], "van:00900 tot 1000  cnt:0");
  EXPECT_EQ(page_2[8], "van:20000 tot 25000  cnt:1");
  for (std::size_t j = 9; j < 15; ++j) EXPECT_EQ(page_2[j], "") << j;
  EXPECT_EQ(TextLines(session.WaitForDump("text-2-again")), page_2);
  EXPECT_EQ(TextLines(session.WaitForDump("text-0-again")), page_0);
  EXPECT_EQ(CountOfType(session.WaitForDump("chart-again"), 18), 50);

  // F2 in text mode goes back to the test screen; the statistics open again
  // as a chart.
  EXPECT_TRUE(session.WaitForDump("back").Has(kStatisticsButton));
  const ScreenDump reopened = session.WaitForDump("reopened");
  EXPECT_EQ(CountOfType(reopened, 18), 50);
  EXPECT_EQ(CountOfType(reopened, 1), 0);
  session.Finish();
}

}  // namespace
}  // namespace e2e
