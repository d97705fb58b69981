// Batch files carried out by the session runner against directories of the
// test: what it refuses on a medium (links, paths that climb out), names
// that differ only in case, drives that are not there, jumps.
#include "app/session_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

class SessionRunner : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Root() + "/vxwork");
    fs::create_directories(Floppy());
    setenv("ZELO_ROOT", Root().c_str(), 1);
    setenv("ZELO_DRIVE_A", Floppy().c_str(), 1);
    setenv("ZELO_DRIVE_D", dir_.file("stick").c_str(), 1);
    // No terminal for "pause" to wait on, however the tests are started.
    saved_stdin_ = dup(STDIN_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    close(nothing);
  }
  void TearDown() override {
    unsetenv("ZELO_DRIVE_A");
    unsetenv("ZELO_DRIVE_D");
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
  }
  std::string Root() const { return dir_.file("root"); }
  std::string Floppy() const { return dir_.file("floppy"); }

  // Carries out the lines; the reports, one a line.
  std::string Run(const std::string& lines) {
    const std::string batch = dir_.file("Temp.bat");
    test_support::WriteFileBytes(batch, std::vector<unsigned char>(lines.begin(), lines.end()));
    std::string reports;
    session::CarryOutBatchFile(batch, environment_, [&reports](const std::string& text) { reports += text + "\n"; });
    return reports;
  }

  test_support::TempDir dir_;
  session::SessionEnvironment environment_;
  int saved_stdin_ = -1;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SessionRunner, LinksOnAMediumAreNotFollowed) {
  const std::string secret = dir_.file("secret");
  test_support::WriteFileBytes(secret, {'s', 'e', 'c'});
  fs::create_directories(Floppy() + "/vxwork");
  fs::create_symlink(secret, Floppy() + "/vxwork/PRG_00.USR");
  test_support::WriteFileBytes(Floppy() + "/vxwork/PRG_01.USR", {1, 2, 3});
  const std::string copied = Run("copy a:\\vxwork\\*.usr c:\\vxwork\r\n");
  EXPECT_TRUE(Contains(copied, "1 of 1 copied: PRG_01.USR")) << copied;
  EXPECT_FALSE(fs::exists(Root() + "/vxwork/PRG_00.USR"));

  // A directory that is a link elsewhere is not written into.
  const std::string elsewhere = dir_.file("elsewhere");
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, Floppy() + "/bin");
  test_support::WriteFileBytes(Root() + "/vxwork/PRG_05.USR", {5});
  const std::string refused = Run("copy c:\\vxwork\\*.usr a:\\BIN\r\nmd a:\\bin\\sub\r\n");
  EXPECT_TRUE(Contains(refused, "it is not followed")) << refused;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(SessionRunner, PathsThatClimbOutOfTheirDriveAreRefused) {
  const std::string refused = Run("copy a:\\..\\root\\vxwork\\*.* a:\\\r\nmd c:\\vxwork\\..\\..\\outside\r\n");
  EXPECT_EQ(refused,
            "copy a:\\..\\root\\vxwork\\*.* a:\\: refused: the path climbs out of its directory or holds bytes no "
            "DOS name has\n"
            "md c:\\vxwork\\..\\..\\outside: refused: the path climbs out of its directory or holds bytes no DOS "
            "name has\n");
  EXPECT_FALSE(fs::exists(dir_.file("outside")));
}

TEST_F(SessionRunner, AFileOfTheSameDosNameIsReplacedWhateverItsCase) {
  test_support::WriteFileBytes(Floppy() + "/PRG_03.USR", {9, 9});
  test_support::WriteFileBytes(Root() + "/vxwork/prg_03.usr", {1});
  const std::string report = Run("COPY A:\\prg_03.USR C:\\VXWORK\r\n");
  EXPECT_TRUE(Contains(report, "1 of 1 copied")) << report;
  EXPECT_EQ(test_support::ReadFileBytes(Root() + "/vxwork/prg_03.usr"), (std::vector<unsigned char>{9, 9}));
  EXPECT_FALSE(fs::exists(Root() + "/vxwork/PRG_03.USR"));
}

TEST_F(SessionRunner, WithoutAnInstallBatchFileTheInstallSaysSoAndEnds) {
  const std::string report = Run(
      "cd a:\\\r\nif exist a:\\install.bat goto batinstall\r\necho NO A:\\INSTALL !!!\r\npause\r\ngoto tbend\r\n"
      ":batinstall\r\na:\r\ncd\\\r\ncall install\r\ngoto tbend\r\n:tberror\r\necho ERROR\r\nPause\r\n:tbend\r\n");
  EXPECT_EQ(report,
            "cd a:\\: done\n"
            "if exist a:\\install.bat goto batinstall: not there\n"
            "NO A:\\INSTALL !!!\n"
            "pause: no terminal to wait on; went on\n");
}

TEST_F(SessionRunner, DrivesThatAreNotThereAreReportedByName) {
  unsetenv("ZELO_DRIVE_A");
  const std::string report = Run("md a:\\vxwork\r\nb:\r\ncopy c:\\vxwork\\x.usr e:\\\r\n");
  EXPECT_TRUE(Contains(report, "md a:\\vxwork: failed: drive A: is not mapped on this PC (set ZELO_DRIVE_A)"))
      << report;
  EXPECT_TRUE(Contains(report, "b:: failed: drive B: is not used on this PC")) << report;
  EXPECT_TRUE(Contains(report, "copy c:\\vxwork\\x.usr e:\\: not found")) << report;
  if (platform::RemovableMediaMounts().empty()) {
    unsetenv("ZELO_DRIVE_D");
    EXPECT_TRUE(Contains(Run("md d:\\vxwork\r\n"), "no USB stick is mounted under /media or /run/media"));
  }
}

// A loop round a copy would fill the disk long before the step limit: the
// bytes copied stop it, and the report says where.
TEST_F(SessionRunner, ALoopRoundACopyIsStoppedByTheBytesItCopies) {
  test_support::WriteFileBytes(Floppy() + "/BIG.DAT", std::vector<unsigned char>(8 << 20, 0x5A));
  const std::string report = Run(":top\r\ncopy A:\\BIG.DAT C:\\vxwork\r\ngoto top\r\n");
  EXPECT_TRUE(Contains(report, "stopped after 64 MB copied")) << report;
  EXPECT_TRUE(Contains(report, "the rest is skipped")) << report;
  // Eight copies of the file, up to the limit, not thousands.
  std::size_t copies = 0;
  for (std::size_t at = report.find("1 of 1 copied"); at != std::string::npos; at = report.find("1 of 1 copied", at + 1))
    ++copies;
  EXPECT_EQ(copies, 8u) << report;
}

// The bytes are counted inside a copy: one copy line with files larger
// than the limit stops inside the first file, and nothing of it is left.
TEST_F(SessionRunner, ACopyOfLargeFilesIsStoppedInsideTheFirst) {
  fs::create_directories(Floppy() + "/vxwork");
  for (const char* name : {"PRG_01.USR", "PRG_02.USR"}) {
    // Sparse: 70 MiB of zeros that take no room on the test's disk.
    const std::string path = Floppy() + "/vxwork/" + name;
    test_support::WriteFileBytes(path, {});
    fs::resize_file(path, uint64_t{70} << 20);
  }
  const std::string report = Run("copy a:\\vxwork\\*.usr c:\\vxwork\r\necho after\r\n");
  EXPECT_TRUE(Contains(report, "0 of 2 copied")) << report;
  EXPECT_TRUE(Contains(report, "PRG_01.USR failed: stopped after 64 MB")) << report;
  EXPECT_TRUE(Contains(report, "the rest is skipped")) << report;
  EXPECT_FALSE(Contains(report, "after\n")) << report;
  EXPECT_TRUE(fs::is_empty(Root() + "/vxwork")) << "nothing of the copies is left";
}

// An install.bat on a medium may bring programs, mach.cfg and message
// files; it never writes the production record, its companions, or the
// console's other files.
TEST_F(SessionRunner, TheRecordAndTheConsolesOwnFilesAreNeverWritten) {
  const std::vector<std::string> protected_files = {
      "vxwork/production.db", "vxwork/production.db-wal", "vxwork/production.db-anchor",
      "vxwork/production-20240305-120000.db", "vxwork/save.vxw", "vxwork/prametrs.vxw",
      "vxwork/installation.id", "LOGGING.vxw", "BIN/session.log"};
  fs::create_directories(Root() + "/BIN");
  for (const std::string& file : protected_files) test_support::WriteFileBytes(Root() + "/" + file, {'o', 'l', 'd'});
  fs::create_directories(Floppy() + "/vxwork");
  for (const char* name : {"PRODUCTION.DB", "production.db-wal", "production.db-anchor",
                           "production-20240305-120000.db", "SAVE.VXW", "prametrs.vxw", "installation.id",
                           "LOGGING.VXW", "session.log", "PRG_07.USR", "MACH.CFG", "ZELO_GB.MSG"})
    test_support::WriteFileBytes(Floppy() + "/vxwork/" + name, {'n', 'e', 'w'});
  const std::string report = Run(
      "copy a:\\vxwork\\*.* c:\\vxwork\r\n"
      "copy a:\\vxwork\\logging.vxw c:\\\r\n"
      "copy a:\\vxwork\\session.log c:\\bin\r\n"
      "md c:\\vxwork\\production.db-shm\r\n");
  for (const std::string& file : protected_files)
    EXPECT_EQ(test_support::ReadFileText(Root() + "/" + file), "old") << file << "\n" << report;
  for (const char* file : {"PRG_07.USR", "MACH.CFG", "ZELO_GB.MSG"})
    EXPECT_EQ(test_support::ReadFileText(Root() + "/vxwork/" + file), "new") << file << "\n" << report;
  EXPECT_FALSE(fs::exists(Root() + "/vxwork/production.db-shm")) << report;
  EXPECT_TRUE(Contains(report, "PRODUCTION.DB refused: the production record is never written")) << report;
  EXPECT_TRUE(Contains(report, "refused: the weighing log is never written")) << report;
}

TEST_F(SessionRunner, AJumpThatGoesRoundForEverIsStopped) {
  const std::string report = Run(":again\r\ngoto again\r\n");
  EXPECT_TRUE(Contains(report, "more than 10000 steps; the rest is skipped")) << report;
}

}  // namespace
