// The "Backup" tab of the options menu: its entries by the -u and -s
// switches, moving over them, and the batch file each action writes before
// the console ends with exit code 19, byte for byte, for the floppy drive
// and for the USB stick; the firmware update behind hand operation and its
// question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "e2e/screen_picture.h"
#include "support/backup_batch_files.h"
#include "support/test_support.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr int kFirmwareEntry = 492;
constexpr int kUsbEntry = 498;

struct TabRun {
  int exit_code = -1;
  std::string output;
  bool has_batch = false;
  std::string batch;
};

TabRun Finished(ConsoleSession& session) {
  TabRun run;
  const auto end = session.Finish();
  run.exit_code = end.exit_code;
  run.output = end.output;
  const std::string batch = session.RootFile("BIN/Temp.bat");
  run.has_batch = test_support::FileExists(batch);
  if (run.has_batch) run.batch = test_support::ReadFileText(batch);
  return run;
}

// Holds the script's keys until the main screen shows the unit in hand
// operation: its F2 button pressed (highlight 2, flag 0 in the screen's
// dump). The main screen takes the unit's hand operation over at its
// refresh, and only then do the service screens let a hand-only action go.
constexpr const char* kUntilHandOperationShown = "until 2\t0\tF2 Hand / Auto\n";

std::string Downs(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "Down\n";
  return keys;
}

// The directory of the console and the programs built with it.
std::string BinaryDirectory() {
  const std::string console = ZELO_BINARY;
  return console.substr(0, console.rfind('/'));
}

// The entries in their order with -u and -s, as they stand on the tab.
int EntryIndex(const std::string& text) {
  const std::vector<std::string> entries = {"Backup system",       "Backup programma's", "Restore programma's",
                                            "Install diskette",    "Update CPU-software", "USB stick aanzetten"};
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == text || (i == 5 && text == "USB stick uitzetten")) return static_cast<int>(i);
  return -1;
}

TEST(BackupTabE2E, EveryActionWritesItsBatchFileByteForByteAndEndsWithCode19) {
  for (const test_support::ExpectedBatch& expected : test_support::ExpectedBatches()) {
    if (std::string(expected.action) == "Update CPU-software") continue;  // needs hand operation: below
    SCOPED_TRACE(std::string(expected.action) + (expected.usb_on ? ", USB=ON" : ""));
    ConsoleSession session;
    if (expected.usb_on) session.SetEnvironment("USB", "ON");
    // Every entry asks first, on "Nee" (or "Annuleer"): Left and Enter say yes.
    session.Start(kToBackupTab + Downs(EntryIndex(expected.action)) + "Enter\nLeft\nEnter\nquit\n",
                  {"-n", "-u", "-s"});
    const TabRun run = Finished(session);
    EXPECT_EQ(run.exit_code, 19) << run.output;
    // Started by hand, the console says what it wrote and who carries it out.
    const std::string drive = expected.usb_on ? "ZELO_DRIVE_D" : "ZELO_DRIVE_A";
    for (const std::string& part : std::vector<std::string>{
             "zelo: \"" + std::string(expected.action) + "\" wrote " + session.RootFile("BIN/Temp.bat") +
              " (C:\\BIN\\Temp.bat) and ends with exit code 19.\n",
             std::string("nothing was carried out"),
             "zelo:   " + drive + "=DIRECTORY " + BinaryDirectory() + "/zelo-session [options]\n",
             "and choose \"" + std::string(expected.action) + "\" again"})
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    ASSERT_TRUE(run.has_batch);
    EXPECT_EQ(run.batch, test_support::ExpectedBatchText(expected));
  }
}

TEST(BackupTabE2E, TheFirmwareUpdateInHandOperationAsksFirstAndHasNoTrailer) {
  for (const test_support::ExpectedBatch& expected : test_support::ExpectedBatches()) {
    if (std::string(expected.action) != "Update CPU-software") continue;
    SCOPED_TRACE(expected.usb_on ? "USB=ON" : "floppy");
    ConsoleSession session;
    if (expected.usb_on) session.SetEnvironment("USB", "ON");
    session.Start(std::string("await go\n") + kUntilHandOperationShown + kToBackupTab + Downs(4) +
                      "Enter\ndump question\nLeft\nEnter\nquit\n",
                  {"-u"});
    WaitUntilLive(session);
    session.Control("hand on");
    session.Go("go");
    const ScreenDump question = session.WaitForDump("question");
    EXPECT_TRUE(question.Shows("ColdFire flash update"));
    const TabRun run = Finished(session);
    EXPECT_EQ(run.exit_code, 19) << run.output;
    ASSERT_TRUE(run.has_batch);
    EXPECT_EQ(run.batch, test_support::ExpectedBatchText(expected));
  }
}

TEST(BackupTabE2E, TheFirmwareUpdateOutsideHandOperationOrCancelledWritesNothing) {
  struct Case {
    const char* name;
    bool hand;
    const char* shown;
  };
  for (const Case& c : {Case{"automatic operation", false, "Mag alleen in handbediening"},
                        Case{"cancelled", true, "ColdFire flash update"}}) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    session.Start(std::string("await go\n") + (c.hand ? kUntilHandOperationShown : "") + kToBackupTab + Downs(4) +
                      "Enter\ndump box\nEsc\ndump after\nquit\n",
                  {"-u", "-s"});
    WaitUntilLive(session);
    if (c.hand) session.Control("hand on");
    session.Go("go");
    EXPECT_TRUE(session.WaitForDump("box").Shows(c.shown));
    const ScreenDump after = session.WaitForDump("after");
    const TabRun run = Finished(session);
    EXPECT_EQ(run.output, kStatisticsStop);
    EXPECT_FALSE(run.has_batch);
    // The tab is still open.
    EXPECT_TRUE(after.Shows("Update CPU-software"));
    EXPECT_TRUE(after.Shows("F4 Toepassen"));
  }
}

// Whether a button is drawn in the rows of the tab's entries: a drawn one has
// its dark bevel and text, an empty place is the light-grey page.
bool ButtonDrawnAt(const ScreenPicture& picture, int y) {
  for (int x = 200; x <= 380; ++x)
    for (int row = y; row <= y + 20; ++row)
      if (picture.At(x, row) == kBlack) return true;
  return false;
}

TEST(BackupTabE2E, EntriesFollowTheSwitchesAndUpDownGoRoundTheVisibleOnes) {
  struct Case {
    std::vector<std::string> switches;
    bool firmware;
    bool usb;
    bool drawn_at_180;
    bool drawn_at_210;
    int downs_to_backup_system;  // Down presses that go round to the first entry
  };
  const Case cases[] = {
      {{}, false, false, false, false, 4},
      {{"-s"}, false, true, true, false, 5},   // the USB entry in the firmware entry's place
      {{"-u"}, true, false, true, false, 5},
      {{"-u", "-s"}, true, true, true, true, 6},
  };
  for (const Case& c : cases) {
    std::string name = "switches:";
    for (const std::string& s : c.switches) name += " " + s;
    SCOPED_TRACE(name);
    ConsoleSession session;
    std::vector<std::string> arguments = {"-n"};
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    session.Start(std::string(kToBackupTab) + "dump tab\nsnap tab.png\n" + Downs(c.downs_to_backup_system) +
                      "Enter\nLeft\nEnter\nquit\n",
                  arguments);
    const ScreenDump tab = session.WaitForDump("tab");
    const TabRun run = Finished(session);
    for (int id : {332, 333, 334, 335}) EXPECT_EQ(tab.Find(id).type, 0) << id;
    EXPECT_EQ(tab.Find(kFirmwareEntry).type, c.firmware ? 0 : 22);
    EXPECT_EQ(tab.Find(kUsbEntry).type, c.usb ? 0 : 22);
    EXPECT_EQ(tab.Find(kUsbEntry).text, "USB stick aanzetten");
    const ScreenPicture picture = ReadScreenPicture(session.SessionFile("tab.png"));
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_TRUE(ButtonDrawnAt(picture, 150));
    EXPECT_EQ(ButtonDrawnAt(picture, 180), c.drawn_at_180);
    EXPECT_EQ(ButtonDrawnAt(picture, 210), c.drawn_at_210);
    // Down went round the visible entries only, passing the F-buttons.
    EXPECT_EQ(run.exit_code, 19);
    EXPECT_EQ(run.batch, test_support::ExpectedBatchText(test_support::ExpectedBatches()[0]));
  }
}

TEST(BackupTabE2E, KeysThatLeaveTheTabAndKeysThatDoNothing) {
  ConsoleSession session;
  session.SetEnvironment("USB", "ON");
  // Up from the first entry goes round to the last, the USB stick's, whose
  // question is cancelled; F4 leaves the tab as it is, and so do F1 and Esc
  // (the tab's help shown and closed); Tab goes on to
  // "Productie", the last tab, and Shift+Tab back; F3 leaves the menu for the
  // main screen; Shift+Tab goes back tab by tab to "Wijzig" (it stays on the
  // first one).
  session.Start(std::string(kToBackupTab) + "Up\nEnter\ndump question\nEsc\nF4\nF1\ndump help\nEsc\ndump stays\nTab\n"
                    "dump production\nShift+Tab\ndump back-to-backup\nF3\ndump main\n" + kToBackupTab +
                    "Shift+Tab\nShift+Tab\nShift+Tab\nShift+Tab\nShift+Tab\ndump back\nquit\n",
                {"-n", "-s"});
  const ScreenDump question = session.WaitForDump("question");
  const ScreenDump help = session.WaitForDump("help");
  const ScreenDump stays = session.WaitForDump("stays");
  const ScreenDump production = session.WaitForDump("production");
  const ScreenDump back_to_backup = session.WaitForDump("back-to-backup");
  const ScreenDump main = session.WaitForDump("main");
  const ScreenDump back = session.WaitForDump("back");
  const TabRun run = Finished(session);
  EXPECT_EQ(run.output, kStatisticsStop);
  EXPECT_FALSE(run.has_batch);
  EXPECT_TRUE(question.Shows("USB stick uitzetten"));
  EXPECT_FALSE(question.Has(332));
  EXPECT_TRUE(help.Shows("Help: backup"));
  EXPECT_TRUE(stays.Shows("Backup system"));
  EXPECT_EQ(stays.Find(kUsbEntry).text, "USB stick uitzetten");
  EXPECT_TRUE(production.Shows("Laatste runs (PgUp/PgDn)"));
  EXPECT_FALSE(production.Has(332));
  EXPECT_TRUE(back_to_backup.Shows("Backup system"));
  EXPECT_TRUE(main.Shows("F2 Hand / Auto"));
  EXPECT_FALSE(main.Has(332));
  EXPECT_TRUE(back.Shows("Knoptekst:"));
}

TEST(BackupTabE2E, AnUnwritableBinDirectoryStopsTheConsole) {
  ConsoleSession session;
  // A file where the directory should be.
  test_support::WriteFileBytes(session.RootFile("BIN"), {'x'});
  session.Start(std::string(kToBackupTab) + "Down\nEnter\nLeft\nEnter\nquit\n", {"-n"});
  const TabRun run = Finished(session);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "\n\nc:\\BIN\\Temp.bat\n\nERROR STOP\n\n");
}

}  // namespace
}  // namespace e2e
