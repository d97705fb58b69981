/*
 * Tests the console's own files in a private drive C: the parameter file made on a first start or
 * read and written back, the save file's 512-byte record and its changed flag, short files ending
 * the process with exit code 1, and truncated program files padded to whole ones. A last test
 * kills a writer at random moments to show the save file is always left whole. The code under test
 * keeps its state in the globals parameter_file, save_record and save_changed, so the fixture
 * resets them and moves into vxwork before each test.
 */
#include "formats/console_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "support/test_support.h"

namespace formats {
namespace {

using test_support::FileExists;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

// The console's files in a drive C of the test's own; the working directory
// is its vxwork directory, as in the console.
class ConsoleFiles : public testing::Test {
 protected:
  // ZELO_ROOT is set before any file is opened; the globals are reset because tests share one
  // process and would otherwise see what the last test left.
  void SetUp() override {
    setenv("ZELO_ROOT", root_.path().c_str(), 1);
    ASSERT_EQ(system(("mkdir -p " + vxwork()).c_str()), 0);
    // The old directory is kept so TearDown can go back to it; a path longer than 4096 bytes makes
    // getcwd fail here.
    ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
    ASSERT_EQ(chdir(vxwork().c_str()), 0);
    formats::parameter_file = formats::ParameterFile{};
    formats::save_record = formats::SaveRecord{};
    formats::save_changed = 0;
  }
  void TearDown() override { ASSERT_EQ(chdir(old_dir_), 0); }
  std::string vxwork() const { return root_.path() + "/vxwork"; }
  std::string file(const std::string& name) const { return vxwork() + "/" + name; }

  TempDir root_;
  char old_dir_[4096] = {};
};

using ConsoleFilesDeathTest = ConsoleFiles;

// With no files at all, the parameter file is made 130 bytes long with its valid word zero. A
// missing save file reads as an empty record marked changed, and writing it clears the mark and
// leaves 512 zero bytes.
TEST_F(ConsoleFiles, FirstStartCreatesTheParameterFileAndMarksTheSaveFile) {
  formats::OpenParameterFile();
  const auto parameters = ReadFileBytes(file("prametrs.vxw"));
  ASSERT_EQ(parameters.size(), 130u);
  EXPECT_EQ(parameters[128], 0);  // valid word: never received
  EXPECT_EQ(parameters[129], 0);

  formats::ReadSaveFile();
  EXPECT_EQ(formats::save_changed, 1);
  EXPECT_FALSE(formats::save_record.ProgramSelected());
  formats::WriteSaveFile();
  EXPECT_EQ(formats::save_changed, 0);
  EXPECT_EQ(ReadFileBytes(file("save.vxw")), std::vector<unsigned char>(512, 0));
}

// Layout as checked: program name from byte 0, selected flag at 13, language name from 20, log
// slot little-endian at 33 and 34 (998 is E6 03). Bytes the record does not own, 14 and 400,
// survive; anything past 512 is dropped.
TEST_F(ConsoleFiles, SaveRecordRoundTripsItsFieldsAndKeepsOtherBytes) {
  std::vector<unsigned char> bytes(600, 0);
  bytes[14] = 0xAB;   // reserved
  bytes[400] = 0xCD;  // unused
  WriteFileBytes(file("save.vxw"), bytes);
  formats::ReadSaveFile();  // a longer file is fine: the first 512 bytes count
  formats::save_record.SetProgramFileName("PRG_04.USR");
  formats::save_record.SetProgramSelected(true);
  formats::save_record.SetLanguageFileName("ZELO_GB.MSG");
  formats::save_record.SetLogSlot(998);
  formats::WriteSaveFile();
  const auto written = ReadFileBytes(file("save.vxw"));
  ASSERT_EQ(written.size(), 512u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data())), "PRG_04.USR");
  EXPECT_EQ(written[13], 1);
  EXPECT_EQ(written[14], 0xAB);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data() + 20)), "ZELO_GB.MSG");
  EXPECT_EQ(written[33] | (written[34] << 8), 998);
  EXPECT_EQ(written[400], 0xCD);
}

// 129 bytes is one short of the parameter file's 130, and 500 is short of the save file's 512.
// EXPECT_EXIT runs each call in a child, so the exit does not end the test run.
TEST_F(ConsoleFilesDeathTest, ShortFilesStopTheConsole) {
  WriteFileBytes(file("prametrs.vxw"), std::vector<unsigned char>(129, 1));
  EXPECT_EXIT(formats::OpenParameterFile(), testing::ExitedWithCode(1), "");
  WriteFileBytes(file("save.vxw"), std::vector<unsigned char>(500, 0));
  EXPECT_EXIT(formats::ReadSaveFile(), testing::ExitedWithCode(1), "");
}

TEST_F(ConsoleFiles, ParameterFileKeepsTheBlockAndItsValidWord) {
  std::vector<unsigned char> bytes(130, 0x5A);
  bytes[128] = 1;
  bytes[129] = 0;
  WriteFileBytes(file("prametrs.vxw"), bytes);
  formats::OpenParameterFile();
  EXPECT_EQ(formats::parameter_file.valid, 1);
  EXPECT_EQ(formats::parameter_file.block[127], 0x5A);
  formats::parameter_file.block[0] = 7;
  formats::WriteParameterFile();
  EXPECT_EQ(ReadFileBytes(file("prametrs.vxw"))[0], 7);
}

// PRG_01 is short and comes before the intact PRG_02, so it is padded to 117 bytes. PRG_05 comes
// after PRG_02 and keeps its 50 bytes, and no missing file such as PRG_00 is made.
TEST_F(ConsoleFiles, TruncatedProgramsAreRepairedUpToTheFirstWholeOne) {
  std::vector<unsigned char> truncated(50, 0x11);
  WriteFileBytes(file("PRG_01.USR"), truncated);
  WriteFileBytes(file("PRG_02.USR"), std::vector<unsigned char>(117, 0x22));
  WriteFileBytes(file("PRG_05.USR"), truncated);
  formats::CheckProgramFiles();

  const auto repaired = ReadFileBytes(file("PRG_01.USR"));
  ASSERT_EQ(repaired.size(), 117u);
  EXPECT_EQ(repaired[0], 0x11);  // what could be read is kept
  EXPECT_EQ(repaired[49], 0x11);
  EXPECT_EQ(repaired[50], 0);
  EXPECT_EQ(repaired[53] | (repaired[54] << 8), 1);      // format version 1
  EXPECT_EQ(repaired[55] | (repaired[56] << 8), 5200);   // a safe bucket weight
  for (std::size_t i = 57; i < 117; ++i) EXPECT_EQ(repaired[i], 0) << i;
  EXPECT_EQ(ReadFileBytes(file("PRG_05.USR")).size(), 50u);  // after an intact file: left alone
  EXPECT_FALSE(FileExists(file("PRG_00.USR")));
}

// A console killed while it writes its save file leaves the old file or the
// new one, whole; never a truncated one.
TEST_F(ConsoleFiles, AKilledWriterNeverLeavesATruncatedSaveFile) {
  // The file exists whole before the first kill, so every round can only find the old contents or
  // the new.
  formats::save_record.SetLanguageFileName("OLD.MSG");
  formats::WriteSaveFile();
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (int i = 0;; ++i) {
        formats::save_record.SetLanguageFileName(i % 2 ? "NEW.MSG" : "OLD.MSG");
        formats::WriteSaveFile();
      }
    }
    // Up to 20 ms of writing before the kill; the fixed seed repeats the same moments on every
    // run, so a failing round can be found again.
    usleep(static_cast<useconds_t>(random() % 20000));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    const auto contents = ReadFileBytes(file("save.vxw"));
    ASSERT_EQ(contents.size(), 512u) << "round " << round;
    const std::string language(reinterpret_cast<const char*>(contents.data() + 20));
    ASSERT_TRUE(language == "OLD.MSG" || language == "NEW.MSG") << language;
  }
}

}  // namespace
}  // namespace formats
