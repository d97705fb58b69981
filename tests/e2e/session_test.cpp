// zelo-session carrying out the backup tab's batch files with the floppy
// drive A: and the USB stick D: mapped to directories of the test: program
// backups and their restore compared byte for byte, the system backup, the
// install disk's own batch file, the USB stick switched on and off for the
// next start, and targets that are missing or take no more bytes. After
// every batch file the console runs again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "support/test_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> Bytes(std::size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed * 7 + (i >> 3)) & 0xFF);
  return bytes;
}

// The files of a directory with their bytes, by name.
std::map<std::string, std::vector<unsigned char>> FilesIn(const std::string& directory) {
  std::map<std::string, std::vector<unsigned char>> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = test_support::ReadFileBytes(entry.path().string());
  return files;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A session with a floppy drive and a USB stick of its own and programs
// with their machine data on drive C.
class SessionE2E : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Floppy());
    fs::create_directories(Stick());
    session_.SetEnvironment("ZELO_DRIVE_A", Floppy());
    session_.SetEnvironment("ZELO_DRIVE_D", Stick());
    session_.WriteMachineConfig(MachineSettings{});
    programs_ = {
        {"PRG_00.USR", Bytes(117, 1)}, {"PRG_01.USR", Bytes(117, 2)}, {"PRG_17.USR", Bytes(117, 3)},
        {"PRG_01.MC", Bytes(128, 4)},  {"PRG_17.MC", Bytes(128, 5)},
    };
    for (const auto& [name, bytes] : programs_) test_support::WriteFileBytes(session_.VxworkFile(name), bytes);
  }

  std::string Floppy() const { return session_.SessionFile("floppy"); }
  std::string Stick() const { return session_.SessionFile("stick"); }
  std::string Log() const { return test_support::ReadFileText(session_.RootFile("BIN/session.log")); }

  // Runs the console through zelo-session: `first` after the start, then
  // each later script on the console's next start; every script but the
  // first begins with a dump named "run-N" that the test waits for.
  void RunScripts(const std::vector<std::string>& scripts, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& launcher = {}) {
    session_.StartSession("dump run-0\nawait go-0\n" + scripts[0], arguments, launcher);
    session_.WaitForDump("run-0");
    for (std::size_t i = 1; i < scripts.size(); ++i) {
      const std::string n = std::to_string(i);
      session_.WriteScript("dump run-" + n + "\nawait go-" + n + "\n" + scripts[i]);
      session_.Go("go-" + std::to_string(i - 1));
      session_.WaitForDump("run-" + n);
      if (between_) between_(i);
    }
  }

  ConsoleSession session_;
  std::map<std::string, std::vector<unsigned char>> programs_;
  std::function<void(std::size_t)> between_;
};

TEST_F(SessionE2E, BackupAndRestoreOfTheProgramsOverTheFloppyDrive) {
  test_support::WriteFileBytes(session_.VxworkFile("notes.txt"), Bytes(20, 9));
  between_ = [this](std::size_t run) {
    if (run != 1) return;
    // Backed up; the programs are lost on drive C.
    EXPECT_EQ(FilesIn(Floppy() + "/vxwork"), programs_);
    for (const auto& [name, bytes] : programs_) fs::remove(session_.VxworkFile(name));
  };
  RunScripts({std::string(kToBackupTab) + "Down\nEnter\nLeft\nEnter\n",  // "Backup programma's", "Ja"
              std::string(kToBackupTab) + "Down\nDown\nEnter\nLeft\nEnter\n",  // "Restore programma's", "Ja"
              "quit\n"},
             {"-n"});
  session_.Go("go-2");
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1) << "the session ends with the console's own exit code";
  auto restored = FilesIn(session_.RootFile("vxwork"));
  for (const auto& [name, bytes] : programs_) EXPECT_EQ(restored[name], bytes) << name;
  EXPECT_FALSE(test_support::FileExists(Floppy() + "/vxwork/notes.txt"));

  const std::string log = Log();
  for (const char* line : {"md a:\\vxwork: made ",
                           "copy c:\\vxwork\\*.usr a:\\vxwork: 3 of 3 copied: PRG_00.USR, PRG_01.USR, PRG_17.USR",
                           "copy c:\\vxwork\\*.mc a:\\vxwork: 2 of 2 copied: PRG_01.MC, PRG_17.MC",
                           "--- OLD WEIGHING PROGRAMS WILL BE LOADED ---",
                           "pause: no terminal to wait on; went on",
                           "copy a:\\vxwork\\*.usr c:\\vxwork: 3 of 3 copied",
                           "copy a:\\vxwork\\*.mc c:\\vxwork: 2 of 2 copied",
                           "starting the console again"})
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  EXPECT_TRUE(Contains(end.output, "zelo-session: copy a:\\vxwork\\*.mc c:\\vxwork: 2 of 2 copied")) << end.output;
  // The console knows it runs under the session: no word of how to carry the file out.
  EXPECT_FALSE(Contains(end.output, "zelo-session carries")) << end.output;
}

TEST_F(SessionE2E, BackupSystemToTheUsbStickCopiesWhatThereIsAndReportsTheRest) {
  session_.SetEnvironment("USB", "ON");
  fs::create_directories(session_.RootFile("BIN"));
  const auto tool = Bytes(3000, 11);
  test_support::WriteFileBytes(session_.RootFile("BIN/FLASH.EXE"), tool);
  RunScripts({std::string(kToBackupTab) + "Enter\nLeft\nEnter\n", "quit\n"}, {"-n"});
  session_.Go("go-1");
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1);

  EXPECT_EQ(test_support::ReadFileBytes(Stick() + "/bin/FLASH.EXE"), tool);
  EXPECT_TRUE(test_support::FileExists(Stick() + "/bin/Temp.bat"));
  EXPECT_EQ(test_support::ReadFileBytes(Stick() + "/vxwork_c/mach.cfg"),
            test_support::ReadFileBytes(session_.VxworkFile("mach.cfg")));
  EXPECT_FALSE(fs::exists(Floppy() + "/bin"));
  const std::string log = Log();
  for (const char* line : {"copy c:\\config.sys d:\\: not found: c:\\config.sys",
                           "copy c:\\autoexec.bat d:\\: not found: c:\\autoexec.bat",
                           "copy c:\\vxwork\\*.msg d:\\vxwork_c: not found: c:\\vxwork\\*.msg",
                           "copy c:\\vxwork\\*.cfg d:\\vxwork_c: 1 of 1 copied: mach.cfg"})
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
}

TEST_F(SessionE2E, AMissingTargetIsReportedWithTheFilesThatFailed) {
  session_.SetEnvironment("ZELO_DRIVE_A", session_.SessionFile("no-floppy"));
  RunScripts({std::string(kToBackupTab) + "Down\nEnter\nLeft\nEnter\n", "quit\n"}, {"-n"});
  session_.Go("go-1");
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "md a:\\vxwork: failed: cannot make " + session_.SessionFile("no-floppy") + "/vxwork"))
      << log;
  EXPECT_TRUE(Contains(log, "copy c:\\vxwork\\*.usr a:\\vxwork: failed: the target " +
                                session_.SessionFile("no-floppy") + "/vxwork is not a directory; not copied: "
                                "PRG_00.USR, PRG_01.USR, PRG_17.USR"))
      << log;
  EXPECT_FALSE(fs::exists(session_.SessionFile("no-floppy")));
}

TEST_F(SessionE2E, ATargetThatTakesNoMoreBytesKeepsNoHalfFile) {
  // Machine data too large for what the target still takes; the limit
  // stands for a full floppy disk.
  const auto large = Bytes(200'000, 12);
  test_support::WriteFileBytes(session_.VxworkFile("PRG_02.MC"), large);
  RunScripts({std::string(kToBackupTab) + "Down\nEnter\nLeft\nEnter\n", "quit\n"}, {"-n"}, {"prlimit", "--fsize=100000", "--"});
  session_.Go("go-1");
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "copy c:\\vxwork\\*.mc a:\\vxwork: 2 of 3 copied: PRG_01.MC, PRG_17.MC")) << log;
  EXPECT_TRUE(Contains(log, "PRG_02.MC failed: cannot write " + Floppy() + "/vxwork/PRG_02.MC")) << log;
  // Only whole files on the target, and nothing left half-written beside them.
  auto expected = programs_;
  EXPECT_EQ(FilesIn(Floppy() + "/vxwork"), expected);
}

TEST_F(SessionE2E, TheInstallDisksBatchFileRunsWithoutAShellAndUnknownLinesAreSkipped) {
  fs::create_directories(Floppy() + "/new");
  const auto program = Bytes(117, 40);
  const auto odd = Bytes(117, 41);
  test_support::WriteFileBytes(Floppy() + "/new/PRG_40.USR", program);
  // Names on a medium are only ever names of files.
  test_support::WriteFileBytes(Floppy() + "/new/; touch PWNED1 #.usr", odd);
  test_support::WriteFileBytes(Floppy() + "/new/$(touch PWNED2).usr", odd);
  const std::string install =
      "echo installing new programs\r\n"
      "copy a:\\new\\*.usr c:\\vxwork\r\n"
      "format c:\r\n"
      "del c:\\vxwork\\*.usr\r\n"
      "copy a:\\new\\$(touch PWNED3).usr c:\\vxwork now\r\n"
      "`touch PWNED4`\r\n"
      "goto nowhere\r\n"
      "echo never shown\r\n";
  test_support::WriteFileBytes(Floppy() + "/INSTALL.BAT", std::vector<unsigned char>(install.begin(), install.end()));
  RunScripts({std::string(kToBackupTab) + "Down\nDown\nDown\nEnter\nLeft\nEnter\n", "quit\n"}, {"-n"});  // "Install diskette"
  session_.Go("go-1");
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1);

  EXPECT_EQ(test_support::ReadFileBytes(session_.VxworkFile("PRG_40.USR")), program);
  EXPECT_EQ(test_support::ReadFileBytes(session_.VxworkFile("; touch PWNED1 #.usr")), odd);
  EXPECT_EQ(test_support::ReadFileBytes(session_.VxworkFile("$(touch PWNED2).usr")), odd);
  EXPECT_EQ(test_support::ReadFileBytes(session_.VxworkFile("PRG_00.USR")), programs_["PRG_00.USR"]);
  // No shell ever ran a "touch": not in the session's directories, not where
  // the runner was started.
  for (const char* made : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"}) {
    EXPECT_FALSE(fs::exists(made)) << made;
    for (const auto& entry : fs::recursive_directory_iterator(session_.SessionFile("")))
      EXPECT_NE(entry.path().filename().string(), made) << entry.path();
  }
  const std::string log = Log();
  for (const char* line : {"if exist a:\\install.bat goto batinstall: there", "installing new programs",
                           "copy a:\\new\\*.usr c:\\vxwork: 3 of 3 copied", "format c:: not understood, skipped",
                           "del c:\\vxwork\\*.usr: not understood, skipped", "`touch PWNED4`: not understood, skipped",
                           "goto nowhere: no label nowhere; the rest of the batch file is skipped",
                           "call install: done"})
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  EXPECT_FALSE(Contains(log, "never shown"));
}

TEST_F(SessionE2E, TheUsbStickSwitchedOnAndOffTakesEffectAtTheNextStart) {
  std::vector<std::string> shown;
  between_ = [this, &shown](std::size_t) {
    // The entry as the run before showed it, by the USB setting it was
    // started with.
    shown.push_back(session_.WaitForDump("entry").Find(498).text);
    std::filesystem::remove(session_.SessionFile("entry"));
  };
  const std::string switch_it = std::string(kToBackupTab) + "dump entry\nDown\nDown\nDown\nDown\nEnter\nLeft\nEnter\n";
  RunScripts({switch_it, switch_it, std::string(kToBackupTab) + "dump entry\nquit\n"}, {"-n", "-s"});
  session_.Go("go-2");
  shown.push_back(session_.WaitForDump("entry").Find(498).text);
  const auto end = session_.Finish();
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"USB stick aanzetten", "USB stick uitzetten", "USB stick aanzetten"}));
  const std::string log = Log();
  for (const char* line : {"ctload USBASPI.SYS /V: not available on this PC, skipped",
                           "if errorlevel 1 goto NOUSB: not understood, skipped",
                           "set USB=ON: the console starts with USB=ON",
                           "FDAPM COLDBOOT: not available on this PC, skipped"})
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
}

}  // namespace
}  // namespace e2e
