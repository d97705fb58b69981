// The calibration screen ("IJken", the third tab of the options menu) against
// the simulated weighing unit: the bucket rows a machine has, the cursor over
// them, the calibration cycle from its question to its report and the ways
// to break it off, the access code before gain, card gain and calibration,
// and the hand-operation guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit_entries.h"
#include "bucket_screen_steps.h"
#include "service/message_file_images.h"

namespace e2e {
namespace {

constexpr int kBucketLine = 303;
constexpr int kStatusLine = 131;
constexpr int kCodeField = 331;
constexpr int kCalibrateButton = 208;

// A unit whose calibration cycle waits for the weight as long as it takes.
const std::vector<std::string> kPatientUnit = {"--production", "off", "--baud-pace", "--calibration-wait-ms", "0"};

// The texts of the bucket buttons the screen shows (id 142, drawn), in order.
std::vector<std::string> ShownBucketButtons(const ScreenDump& dump) {
  std::vector<std::string> texts;
  for (const ShownObject& object : dump.objects)
    if (object.id == 142 && object.type == 0) texts.push_back(object.text);
  return texts;
}

std::vector<std::string> BucketTexts(int count) {
  std::vector<std::string> texts;
  for (int n = 1; n <= count; ++n) texts.push_back(n < 10 ? "  0" + std::to_string(n) : "  " + std::to_string(n));
  return texts;
}

// The ids of the value box, value label and (test screen) unit label of
// buckets 10..16; the buttons all carry 142 once the configuration is in.
struct HiddenRow {
  int bucket;
  int box;
  int value;
  int unit;
};
constexpr HiddenRow kUpperRows[] = {
    {10, 420, 168, 426}, {11, 421, 169, 427}, {12, 422, 170, 428}, {13, 504, 508, 512},
    {14, 505, 509, 513}, {15, 506, 510, 514}, {16, 507, 511, 515},
};

void ExpectRowsUpTo(const ScreenDump& dump, int visible, bool unit_labels) {
  EXPECT_EQ(ShownBucketButtons(dump), BucketTexts(visible));
  for (const HiddenRow& row : kUpperRows) {
    SCOPED_TRACE("bucket " + std::to_string(row.bucket));
    const bool hidden = row.bucket > visible;
    EXPECT_EQ(dump.Find(row.box).type == 22, hidden);
    EXPECT_EQ(dump.Find(row.value).type, hidden ? 22 : 1);
    if (unit_labels) {
      EXPECT_EQ(dump.Find(row.unit).type, hidden ? 22 : 1);
    }
  }
  EXPECT_EQ(dump.Find(159).type, 1);  // bucket 1 is always there
}

std::string LineOfBucket(int bucket) { return "Baan " + std::to_string(bucket) + " : "; }

bool ShowsBucketLine(const ScreenDump& dump, int bucket) {
  return dump.Find(kBucketLine).text.rfind(LineOfBucket(bucket), 0) == 0;
}

TEST(CalibrationScreenE2E, BanenDecidesTheBucketRowsOfBothScreensAndTheCursorGoesRound) {
  struct Case {
    int banen;
    int visible;
  };
  // Any number outside 10..16 shows nine buckets.
  for (const Case& c : {Case{9, 9}, Case{12, 12}, Case{16, 16}, Case{20, 9}}) {
    SCOPED_TRACE("Banen " + std::to_string(c.banen));
    ConsoleSession session;
    MachineSettings machine;
    machine.banen = c.banen;
    session.WriteMachineConfig(machine);
    // Up from bucket 1 goes round to the last bucket, Down from there back.
    session.Start(kToTestScreen + Script({"dump test", "Up", "wait 800", "dump test-up", "Down", "wait 800",
                                          "dump test-down", "Tab", "wait 1500", "dump calibration", "Up", "wait 800",
                                          "dump calibration-up", "Down", "wait 800", "dump calibration-down", "quit"}));
    const ScreenDump test = session.WaitForDump("test");
    ExpectRowsUpTo(test, c.visible, true);
    EXPECT_TRUE(test.Shows("F12 Continue B"));
    EXPECT_TRUE(ShowsBucketLine(session.WaitForDump("test-up"), c.visible));
    EXPECT_TRUE(ShowsBucketLine(session.WaitForDump("test-down"), 1));
    const ScreenDump calibration = session.WaitForDump("calibration");
    ExpectRowsUpTo(calibration, c.visible, false);
    EXPECT_TRUE(calibration.Shows("F8 IJken"));
    EXPECT_TRUE(ShowsBucketLine(session.WaitForDump("calibration-up"), c.visible));
    EXPECT_TRUE(ShowsBucketLine(session.WaitForDump("calibration-down"), 1));
    session.Finish();
  }
}

// From F8 on bucket 3 to the report: the unit asks for the weight, takes it,
// and asks for it to be taken off; the console follows its states.
TEST(CalibrationScreenE2E, TheCycleRunsFromTheQuestionToTheReport) {
  ConsoleSession session(kPatientUnit);
  MachineSettings machine;
  machine.dry_test = true;  // no access code here
  session.WriteMachineConfig(machine);
  session.Start(kHandOperation + kToCalibrationScreen +
                Script({"Down", "Down", "wait 800", "F8", "dump asked", "Left", "Enter", "dump empty", "Enter",
                        "await go-place", "dump place", "Enter", "await go-report", "dump report", "Enter",
                        "wait 500", "dump after", "quit"}));
  GoWhenLive(session);
  FollowCalibrationCycleOfBucket3(session);
  session.Finish();

  // Converter counts asked for on entry; the cycle started once for bucket 3
  // and never stopped by the console.
  EXPECT_EQ(CommandsReceived(session, {"RX 31 0D 01", "RX 31 0D 02", "RX 31 0E 02"}),
            (std::vector<std::string>{ReceivedCommand(13, 1, 3), ReceivedCommand(13, 2, 2)}));
}

// Esc while the unit waits for the weight to be taken off ends in the
// report that the calibration was broken off; Esc on the message to place
// the weight ends the cycle without a report. Nothing is sent either way.
TEST(CalibrationScreenE2E, EscAfterTheWeightOrOnItsMessageBreaksTheCycleOff) {
  struct Case {
    const char* name;
    const char* keys_on_place;
    bool report;
  };
  const Case cases[] = {
      {"Esc while waiting for the weight to come off", "Enter\nwait 1500\nEsc", true},
      {"Esc on the message to place the weight", "Esc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session(kPatientUnit);
    MachineSettings machine;
    machine.dry_test = true;
    session.WriteMachineConfig(machine);
    session.Start(kHandOperation + kToCalibrationScreen +
                  Script({"F8", "Left", "Enter", "Enter", "await go-place", c.keys_on_place, "wait 300", "dump end",
                          "Enter", "wait 500", "Down", "wait 800", "dump after", "quit"}));
    GoWhenLive(session);
    ASSERT_TRUE(WaitForBucketStateOnLine(session, 1, 18));
    session.Go("go-place");
    const ScreenDump end = session.WaitForDump("end");
    if (c.report) {
      for (const char* line : {"Rapport", "IJken afgebroken, verwijer", " ijkgewicht uit weegbak 1"})
        EXPECT_TRUE(end.Shows(line)) << line;
    } else {
      EXPECT_TRUE(end.Has(kCalibrateButton));
      EXPECT_FALSE(end.Shows("Rapport"));
    }
    // The screen goes on: the cursor moves to bucket 2.
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_TRUE(after.Has(kCalibrateButton));
    EXPECT_TRUE(ShowsBucketLine(after, 2));
    session.Finish();
    EXPECT_EQ(CommandsReceived(session, {"RX 31 0D 02", "RX 31 0E 02"}),
              (std::vector<std::string>{ReceivedCommand(13, 2, 0)}));
  }
}

// The unit stops answering while the console waits for the weight to be
// asked for: Esc still ends the wait, the placement message and then the
// report follow, and the screen and the menu still answer their keys.
TEST(CalibrationScreenE2E, AUnitThatStopsAnsweringDuringTheCycleLeavesTheScreenUsable) {
  ConsoleSession session(kPatientUnit);
  MachineSettings machine;
  machine.dry_test = true;
  session.WriteMachineConfig(machine);
  session.Start(kHandOperation + kToCalibrationScreen +
                Script({"F8", "Left", "Enter", "Enter", "await go-esc", "Esc", "dump place", "Enter", "dump report", "Enter",
                        "wait 500", "dump after", "Esc", "wait 500", "dump left", "quit"}));
  GoWhenLive(session);
  ASSERT_TRUE(session.sim().WaitForTrace(ReceivedCommand(13, 2, 0), 20000));
  const std::size_t resyncs = session.sim().TraceLines("SKIP 78").size();
  session.sim().Control("silent on");
  // The console gives the unit up after its silence time and resynchronises
  // (the odd-parity 'x' the unit skips): the cycle's wait is running then.
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines("SKIP 78").size() > resyncs; }));
  session.Go("go-esc");
  EXPECT_TRUE(session.WaitForDump("place").Shows("Plaats ijkgewicht (5,000 kg)"));
  const ScreenDump report = session.WaitForDump("report");
  EXPECT_TRUE(report.Shows("IJken afgebroken, verwijer"));
  EXPECT_TRUE(report.Shows(" ijkgewicht uit weegbak 1"));
  const ScreenDump after = session.WaitForDump("after");
  EXPECT_TRUE(after.Has(kCalibrateButton));
  EXPECT_EQ(after.Find(kStatusLine).text, "Communicatie fout met WEEGUNIT");
  EXPECT_EQ(after.Find(kStatusLine).type, 17);
  // Esc leaves the options menu for the main screen.
  const ScreenDump left = session.WaitForDump("left");
  EXPECT_TRUE(left.Shows("F2 Hand / Auto"));
  session.Finish();
}

// The message to place the weight names the weight the machine is
// configured for, as the Info window shows it, in kilograms or pounds and in
// the language loaded, with that language's decimal separator. A message file written when the text named a fixed
// 5000 g still shows the configured weight, and so does one that names no
// weight at all or names the bucket first. Esc in the first wait brings the
// message at once.
TEST(CalibrationScreenE2E, ThePlacementMessageNamesTheConfiguredReferenceWeight) {
  struct Case {
    const char* name;
    bool pounds;
    const char* built_file;  // a language that comes with the console
    const char* source;      // or a message file made here
    const char* info;        // the Info window's reference weight
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"kilograms, built-in text", false, nullptr, nullptr, "2,000 kg",
       {"Plaats ijkgewicht (2,000 kg)", "in weegbak 1"}},
      {"pounds, built-in text", true, nullptr, nullptr, "4,409 lb", {"Plaats ijkgewicht (4,409 lb)", "in weegbak 1"}},
      {"English", false, "ZELO_GB.MSG", nullptr, "2.000 kg", {"Put the calibration weight", "(2.000 kg) in bucket 1"}},
      {"Deutsch, pounds", true, "ZELO_D.MSG", nullptr, "4,409 lb",
       {"Justiergewicht (4,409 lb)", "in Wiegeschale 1 legen"}},
      // The made files name no separator: the Dutch comma stays.
      {"a file with the old fixed text", false, nullptr, "269\tPut the calibration weight\\n(5000 g) in bucket %d\n",
       "2,000 kg", {"Put the calibration weight", "(2,000 kg) in bucket 1"}},
      {"a text naming no weight", true, nullptr, "269\tCalibration weight in bucket %d\n", "4,409 lb",
       {"Calibration weight in bucket 1", "4,409 lb"}},
      {"a text naming the bucket first", false, nullptr, "269\tBucket %d: put %s on it\n", "2,000 kg",
       {"Bucket 1: put 2,000 kg on it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    MachineSettings machine;
    machine.dry_test = true;
    machine.pounds = c.pounds;
    machine.ref_weight_g = 2000;
    session.WriteMachineConfig(machine);
    if (c.built_file != nullptr) {
      const auto file = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + c.built_file);
      ASSERT_FALSE(file.empty());
      test_support::WriteFileBytes(session.VxworkFile(c.built_file), file);
    }
    if (c.source != nullptr) message_file_test::WriteMessageFile(session.VxworkFile("ZELO_OLD.MSG"), c.source);
    session.Start("F3\nwait 500\ndump info\nF2\nwait 500\n" + kHandOperation + kToCalibrationScreen +
                  Script({"F8", "Left", "Enter", "Enter", "wait 300", "Esc", "dump place", "Esc", "wait 300", "quit"}));
    EXPECT_EQ(Trimmed(session.WaitForDump("info").Find(154).text), c.info);
    GoWhenLive(session);
    const ScreenDump place = session.WaitForDump("place");
    for (const std::string& line : c.lines) EXPECT_TRUE(place.Shows(line)) << line;
    EXPECT_FALSE(place.Shows("5000 g"));
    session.Finish();
  }
}

// The access code is the machine number; the notice shows it. A wrong code
// (the number with a leading zero) is refused and asked again; the right
// one opens gain, card gain and calibration for the rest of the visit; the
// next visit asks again. Card zero never asks.
TEST(CalibrationScreenE2E, TheAccessCodeIsAskedOnceAVisitAndOnlyTheExactCodeOpens) {
  ConsoleSession session;
  MachineSettings machine;
  machine.machine_number = 4711;
  session.WriteMachineConfig(machine);
  session.Start(kHandOperation + kToCalibrationScreen +
                Script({"F6", "dump card-zero", "Esc", "wait 300",
                        // Refused: nothing follows.
                        "F5", "dump notice", "Enter", "dump prompt", "type 04711", "dump typed", "Enter", "wait 500",
                        "dump refused",
                        // Asked again; accepted.
                        "F5", "dump notice-again", "Enter", "dump prompt-again", "type 4711", "Enter",
                        "dump question", "Left", "Enter", "wait 1000",
                        // Not asked again in this visit.
                        "F7", "dump card-gain", "Esc", "wait 300", "F8", "dump cycle", "Esc", "wait 300",
                        // A new visit asks again; Esc on the prompt cancels.
                        "Esc", "wait 1000", "F6", "wait 500", "Tab", "wait 1000", "Tab", "wait 1500", "F7",
                        "dump new-visit", "Enter", "Esc", "wait 500", "dump cancelled", "quit"}));
  GoWhenLive(session);
  EXPECT_TRUE(session.WaitForDump("card-zero").Shows("Bepaling kaartnulpunt met lege bak"));
  const ScreenDump notice = session.WaitForDump("notice");
  EXPECT_TRUE(notice.Shows("Code = 4711"));
  EXPECT_TRUE(notice.Shows("Geef een toets"));
  const ScreenDump prompt = session.WaitForDump("prompt");
  EXPECT_TRUE(prompt.Shows("Toegangscode invoeren"));
  EXPECT_EQ(prompt.Find(kCodeField).highlight, 2);
  EXPECT_EQ(prompt.Find(kCodeField).text, "");
  // A dump shows a star for each character typed into a star-masked field.
  EXPECT_EQ(session.WaitForDump("typed").Find(kCodeField).text, "*****");
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Has(kCalibrateButton));
  EXPECT_FALSE(refused.Shows("Gain 1"));

  EXPECT_TRUE(session.WaitForDump("notice-again").Shows("Code = 4711"));
  // The refused text was erased when the prompt closed.
  EXPECT_EQ(session.WaitForDump("prompt-again").Find(kCodeField).text, "");
  const ScreenDump question = session.WaitForDump("question");
  for (const char* line : {"Gain 1", "Wilt u van weegbak 1", "de Gain op 1 stellen?"})
    EXPECT_TRUE(question.Shows(line)) << line;
  const ScreenDump card_gain = session.WaitForDump("card-gain");
  EXPECT_TRUE(card_gain.Shows("Bepaling kaartgain met volle bak"));
  EXPECT_TRUE(card_gain.Shows("Wilt u van weegbak 1 de"));
  EXPECT_TRUE(session.WaitForDump("cycle").Shows("de ijkcyclus starten?"));
  EXPECT_TRUE(session.WaitForDump("new-visit").Shows("Code = 4711"));
  EXPECT_TRUE(session.WaitForDump("cancelled").Has(kCalibrateButton));
  session.Finish();

  // Only "Ja" on the gain question sent anything: action 6 for bucket 1.
  EXPECT_EQ(CommandsReceived(session, {"RX 31 07", "RX 31 0D 06", "RX 31 0D 07", "RX 31 0D 02"}),
            (std::vector<std::string>{ReceivedCommand(7, 6, 0)}));
}

TEST(CalibrationScreenE2E, DroogTestSkipsTheCodeAndAutomaticOperationRefusesEveryAction) {
  {
    SCOPED_TRACE("DroogTest, hand operation");
    ConsoleSession session;
    MachineSettings machine;
    machine.machine_number = 4711;
    machine.dry_test = true;
    session.WriteMachineConfig(machine);
    session.Start(kHandOperation + kToCalibrationScreen +
                  Script({"Down", "wait 800", "F7", "dump asked", "Left", "Enter", "wait 1000", "F4", "wait 1500", "quit"}));
    GoWhenLive(session);
    const ScreenDump asked = session.WaitForDump("asked");
    EXPECT_TRUE(asked.Shows("Bepaling kaartgain met volle bak"));
    EXPECT_FALSE(asked.Shows("Toegangscode invoeren"));
    session.Finish();
    // Card gain of bucket 2, then the reset of the machine.
    EXPECT_EQ(CommandsReceived(session, {"RX 31 07", "RX 31 0D 06", "RX 31 0E 09 04"}),
              (std::vector<std::string>{ReceivedCommand(13, 6, 1), ReceivedCommand(7, 5, 0),
                                        ReceivedCommand(14, 9, 4)}));
  }
  {
    SCOPED_TRACE("automatic operation");
    ConsoleSession session;
    MachineSettings machine;
    machine.machine_number = 4711;
    session.WriteMachineConfig(machine);
    session.Start(kToCalibrationScreen + Script({"F5", "dump gain", "Enter", "F6", "dump zero", "Enter", "F8",
                                                 "dump cycle", "Enter", "F4", "dump reset", "Enter", "quit"}));
    for (const char* name : {"gain", "zero", "cycle", "reset"}) {
      const ScreenDump refused = session.WaitForDump(name);
      EXPECT_TRUE(refused.Shows("Mag alleen in handbediening")) << name;
      EXPECT_FALSE(refused.Shows("Code = 4711")) << name;
    }
    session.Finish();
    EXPECT_TRUE(CommandsReceived(session, {"RX 31 07", "RX 31 0D 06", "RX 31 0D 07", "RX 31 0D 02", "RX 31 0E 09 04"})
                    .empty());
  }
}

// F4 Reset while the unit has been silent past the link-down limit: refused
// at once, told in a box ("niets verzonden"), and kept in the audit trail
// as refused, not as sent.
TEST(CalibrationScreenE2E, AResetTheUnitCannotBeToldIsRefusedAndAuditedSo) {
  ConsoleSession session;
  MachineSettings machine;
  machine.dry_test = true;
  session.WriteMachineConfig(machine);
  session.Start(kHandOperation + kToCalibrationScreen +
                Script({"dump calibration", "await go-silent", "wait 7000", "F4", "dump refused", "Enter", "quit"}));
  GoWhenLive(session);
  ASSERT_TRUE(session.WaitForDump("calibration").Shows("F8 IJken"));
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 0D 09 0B")) << "the machine is in hand operation";
  session.sim().Control("silent on");
  session.Go("go-silent");
  EXPECT_TRUE(session.WaitForDump("refused", 30000).Shows("niets verzonden"));
  session.Finish();
  EXPECT_TRUE(CommandsReceived(session, {"RX 31 07 05", "RX 31 0E 09 04"}).empty());
  std::vector<std::string> audited;
  for (const record::AuditEntry& entry : AuditEntries(session))
    if (entry.action != "language changed") audited.push_back(entry.action + " " + entry.subject);
  EXPECT_EQ(audited, std::vector<std::string>{"command refused weegbak 1: Reset"});
}

}  // namespace
}  // namespace e2e
