// What the help of the bucket screens promises, kept: Alt and a bucket's
// number choose that bucket, Alt+F7 and Alt+F8 are told, and German names
// the buckets as its screens do. A calibration cycle the unit gave up is
// said so, and a tap while the cycle waits says how to break it off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"
#include "console_session.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr int kBucketLine = 303;
constexpr int kStatusLine = 131;
constexpr int kCalibrateButton = 208;

bool AnyObjectHolds(const ScreenDump& dump, const std::string& part) {
  for (const ShownObject& object : dump.objects)
    if (object.text.find(part) != std::string::npos) return true;
  return false;
}

// On "IJken" (and "Testen" without Test Info): Alt+3, Alt+0 Alt+3 and
// Alt+1 Alt+2 put the cursor on buckets 3, 3 and 12 of a sixteen-bucket
// machine, Alt+0 alone on bucket 10; on a ten-bucket machine Alt+1 Alt+2
// leaves the cursor and the status line says there is no bucket 12.
TEST(BucketScreensE2E, AltAndABucketsNumberChooseThatBucket) {
  struct Case {
    const char* screen;
    std::string to_screen;
    int banen;
    std::string keys;
    const char* chosen;  // the bucket line's beginning
    const char* status;  // what the status line says, or nothing
  };
  const std::string to_testen = kToTestScreen + "wait 1000\n";
  const Case cases[] = {
      {"IJken", kToCalibrationScreen, 16, "Alt+3\naltup", "Baan 3 :", nullptr},
      {"IJken", kToCalibrationScreen, 16, "Alt+0\nAlt+3\naltup", "Baan 3 :", nullptr},
      {"IJken", kToCalibrationScreen, 16, "Alt+1\nAlt+2\naltup", "Baan 12 :", nullptr},
      {"IJken", kToCalibrationScreen, 16, "Alt+0\naltup", "Baan 10 :", nullptr},
      {"IJken", kToCalibrationScreen, 10, "Down\nAlt+1\nAlt+2\naltup", "Baan 2 :",
       "Weegbak 12 bestaat niet op deze machine"},
      {"Testen", to_testen, 16, "Alt+1\nAlt+2\naltup", "Baan 12 :", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + ", " + c.keys);
    ConsoleSession session;
    MachineSettings machine;
    machine.banen = c.banen;
    session.WriteMachineConfig(machine);
    session.Start(Script({"await go", c.to_screen, c.keys, std::string("until ") + c.chosen, "wait 1500",
                          "dump chosen", "Esc", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    const ScreenDump chosen = session.WaitForDump("chosen", 30000);
    EXPECT_EQ(chosen.Find(kBucketLine).text.rfind(c.chosen, 0), 0u) << chosen.Find(kBucketLine).text;
    if (c.status != nullptr) {
      EXPECT_EQ(chosen.Find(kStatusLine).text.rfind(c.status, 0), 0u) << chosen.Find(kStatusLine).text;
    }
    session.Finish();
  }
}

// The help of "Testen" tells what Alt+F7 and Alt+F8 do, beside their
// buttons, and how Alt and digits choose a bucket.
TEST(BucketScreensE2E, TheTestScreensHelpTellsEveryKeyItShows) {
  ConsoleSession session;
  session.Start(Script({"await go", kToTestScreen, "wait 1000", "F1", "dump help", "Esc", "Esc", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump help = session.WaitForDump("help");
  EXPECT_TRUE(help.Shows("Help: testen"));
  EXPECT_TRUE(AnyObjectHolds(help, "Alt+F7 / Alt+F8: service-acties 16 en 13")) << "no line for Alt+F7 and Alt+F8";
  EXPECT_TRUE(AnyObjectHolds(help, "Alt + nummer kiest hem"));
  for (const char* key : {"Alt+F5", "Alt+F6", "Alt+F7", "Alt+F8"}) EXPECT_TRUE(help.Shows(key)) << key;
  session.Finish();
}

// German calls the weigh buckets "Wiegeschale(n)" on its screens; its help
// says the same, nowhere "Behälter".
TEST(BucketScreensE2E, GermanNamesTheBucketsOneWay) {
  const std::string german = test_support::ReadFileText(std::string(ZELO_SOURCE_DIR) + "/lang/d.txt");
  ASSERT_FALSE(german.empty());
  EXPECT_EQ(german.find("Behälter"), std::string::npos);
  EXPECT_EQ(german.find("behälter"), std::string::npos);
  EXPECT_NE(german.find("Die Wiegeschalen testen"), std::string::npos);
}

// The unit waits for the calibration weight only so long (here 1.5 s), then
// goes on by itself and ends the cycle. "Ok" on the message to place the
// weight, long after, no longer waits for ever: the report says the unit
// gave up and what to do. A tap on a tab while the cycle waits is answered
// on the status line.
TEST(CalibrationScreenE2E, ACycleTheUnitGaveUpIsReportedWithWhatToDo) {
  ConsoleSession session({"--production", "off", "--baud-pace", "--calibration-wait-ms", "1500"});
  MachineSettings machine;
  machine.dry_test = true;  // no access code here
  session.WriteMachineConfig(machine);
  session.Start(kHandOperation + kToCalibrationScreen +
                Script({"F8", "Left", "Enter", "Enter", "tap 142 30", "wait 600", "dump hint",
                        "until Plaats ijkgewicht", "wait 9000", "Enter", "until Rapport", "dump report", "Enter",
                        "wait 500", "dump after", "quit"}));
  GoWhenLive(session);
  const ScreenDump hint = session.WaitForDump("hint", 30000);
  EXPECT_EQ(hint.Find(kStatusLine).text.rfind("IJkcyclus loopt: F3 Annuleren breekt af", 0), 0u)
      << hint.Find(kStatusLine).text;
  const ScreenDump report = session.WaitForDump("report", 60000);
  for (const char* line : {"Rapport", "De weegunit wachtte niet langer:", "Verwijder het ijkgewicht en",
                           "ijk opnieuw met F8 IJken."})
    EXPECT_TRUE(report.Shows(line)) << line;
  EXPECT_TRUE(AnyObjectHolds(report, "ijkcyclus van weegbak 1 be"));
  EXPECT_TRUE(session.WaitForDump("after", 30000).Has(kCalibrateButton));
  session.Finish();
}

}  // namespace
}  // namespace e2e
