// A console killed while it replaced one of its files leaves the temporary
// file of the replacement beside the old one (name, ".tmp-" and six letters
// or digits). The next start removes those of the console's own files, in
// c:\vxwork, c:\ and c:\BIN, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"

namespace e2e {
namespace {

// Paths under drive C.
const std::vector<std::string> kRemoved = {
    "vxwork/save.vxw.tmp-a1B2c3",    "vxwork/prametrs.vxw.tmp-XYZ789", "vxwork/mach.cfg.tmp-000000",
    "vxwork/PRG_05.USR.tmp-Qw3rTy",  "vxwork/prg_89.usr.tmp-qwerty",   "vxwork/PRG_05.MC.tmp-abcdef",
    "vxwork/PRG_99.MC.tmp-ABCDEF",   "LOGGING.vxw.tmp-L0g000",         "BIN/Temp.bat.tmp-B4tB4t",
};
const std::vector<std::string> kKept = {
    "vxwork/notes.txt.tmp-a1B2c3",   // not a file of the console's
    "vxwork/PRG_05.USR.tmp-a1B2c",   // not the replacement's name: five letters
    "vxwork/PRG_05.USR.tmp-a1B2c3d", // seven
    "vxwork/PRG_5.USR.tmp-a1B2c3",   // not a program's name
    "vxwork/PRG_05.USR.bak",
    "vxwork/LOGGING.vxw.tmp-a1B2c3", // the log lies in c:\, not here
    "save.vxw.tmp-a1B2c3",           // nor the save file in c:\ .
    "BIN/mach.cfg.tmp-a1B2c3",
    "vxwork/ZELO_GB.MSG.tmp-a1B2c3", // message files are never written
};

std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(LeftoverTemporariesE2E, TheNextStartRemovesThoseOfTheConsolesOwnFilesOnly) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.WriteProgram(4, 3000, "Kaas");
  session.WriteSaveFile("PRG_05.USR", false);
  std::filesystem::create_directories(session.RootFile("BIN"));
  for (const std::string& file : kRemoved) test_support::WriteFileBytes(session.RootFile(file), {0x55, 0x55});
  for (const std::string& file : kKept) test_support::WriteFileBytes(session.RootFile(file), {0x66});
  // A directory that only looks like one is no file to remove.
  std::filesystem::create_directories(session.RootFile("vxwork/save.vxw.tmp-dirdir"));
  const std::vector<unsigned char> program = test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR"));
  const std::vector<unsigned char> save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));

  session.Start("quit\n");
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_EQ(run.output, kStatisticsStop);

  const std::vector<std::string> files = FilesUnder(session.RootFile(""));
  for (const std::string& file : kRemoved)
    EXPECT_EQ(std::count(files.begin(), files.end(), file), 0) << file << " is still there";
  for (const std::string& file : kKept)
    EXPECT_EQ(test_support::ReadFileBytes(session.RootFile(file)), std::vector<unsigned char>{0x66}) << file;
  EXPECT_TRUE(std::filesystem::is_directory(session.RootFile("vxwork/save.vxw.tmp-dirdir")));
  // The files themselves are as they were.
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR")), program);
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("save.vxw")), save);
}

}  // namespace
}  // namespace e2e
