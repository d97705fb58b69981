// Files replaced in steps, files updated in place, and the local times of
// the log reader.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, TheTargetChangesOnlyOnCommit) {
  test_support::TempDir dir;
  const std::string target = dir.file("Temp.bat");
  test_support::WriteFileBytes(target, {'o', 'l', 'd'});
  const std::vector<uint8_t> text = {'n', 'e', 'w'};
  {
    platform::ReplacingFile file;
    ASSERT_EQ(file.Create(target), "");
    ASSERT_EQ(file.Write(text), "");
    EXPECT_EQ(test_support::ReadFileText(target), "old");
    // Never committed: the target stays, nothing is left beside it.
  }
  EXPECT_EQ(test_support::ReadFileText(target), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Temp.bat"});

  platform::ReplacingFile file;
  ASSERT_EQ(file.Create(target), "");
  ASSERT_EQ(file.Write(text), "");
  ASSERT_EQ(file.Commit(), "");
  EXPECT_EQ(test_support::ReadFileText(target), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Temp.bat"});
  EXPECT_NE(platform::ReplacingFile().Create(dir.file("missing/Temp.bat")), "");
}

TEST(UpdateFile, RecordsAreRewrittenWhereTheyLie) {
  test_support::TempDir dir;
  const std::string path = dir.file("LOGGING.vxw");
  platform::UpdateFile file;
  EXPECT_FALSE(file.Open(path)) << "an update never makes the file";
  test_support::WriteFileBytes(path, std::vector<unsigned char>(10, 0));
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.Write(std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(file.ReadAt(3, 4), (std::vector<uint8_t>{0, 7, 8, 0}));
  EXPECT_EQ(file.ReadAt(8, 5).size(), 2u);
  EXPECT_TRUE(file.Sync());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test_support::ReadFileBytes(path), (std::vector<unsigned char>{0, 0, 0, 0, 7, 8, 0, 0, 0, 0}));
}

TEST(TemporaryNames, OnlyTheReplacementsOwnNamesNameATarget) {
  struct Case {
    const char* name;
    const char* target;  // empty: not a temporary file
  };
  const Case cases[] = {
      {"save.vxw.tmp-a1B2c3", "save.vxw"},
      {"PRG_05.USR.tmp-ZZZZZZ", "PRG_05.USR"},
      {"x.tmp-000000.tmp-abcdef", "x.tmp-000000"},
      {"save.vxw.tmp-a1B2c", ""},     // five letters
      {"save.vxw.tmp-a1B2c34", ""},   // seven
      {"save.vxw.tmp-a1B2.3", ""},    // not a letter or digit
      {"save.vxw.TMP-a1B2c3", ""},
      {"save.vxw~tmp-a1B2c3", ""},
      {".tmp-a1B2c3", ""},            // no target
      {"save.vxw", ""},
  };
  for (const Case& c : cases) {
    const auto target = platform::TargetOfTemporaryName(c.name);
    EXPECT_EQ(target.value_or(""), c.target) << c.name;
  }
}

// What a kill leaves beside a file is cleared for the targets claimed, and
// nothing else: not the file itself, not another program's temporary, not a
// directory or a link that only looks like one.
TEST(TemporaryNames, AbandonedTemporariesOfClaimedTargetsAreRemoved) {
  test_support::TempDir dir;
  for (const char* name : {"save.vxw", "save.vxw.tmp-Ab12Cd", "mach.cfg.tmp-000000", "notes.txt.tmp-Ab12Cd",
                           "save.vxw.tmp-Ab12C", "keep.tmp-Ab12Cd.txt"})
    test_support::WriteFileBytes(dir.file(name), {1});
  std::filesystem::create_directory(dir.file("save.vxw.tmp-dirdir"));
  std::filesystem::create_symlink(dir.file("save.vxw"), dir.file("save.vxw.tmp-linkit"));
  platform::ReplacingFile replaced;
  ASSERT_EQ(replaced.Create(dir.file("save.vxw")), "");
  const auto claimed = [](std::string_view target) { return target == "save.vxw" || target == "mach.cfg"; };
  // The console's own temporary names, as ReplacingFile makes them.
  EXPECT_EQ(platform::RemoveAbandonedTemporaries(dir.path(), claimed), 3);
  EXPECT_NE(replaced.Commit(), "") << "its temporary file is gone";
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"keep.tmp-Ab12Cd.txt", "notes.txt.tmp-Ab12Cd", "save.vxw",
                                                         "save.vxw.tmp-Ab12C", "save.vxw.tmp-dirdir",
                                                         "save.vxw.tmp-linkit"}));
  EXPECT_EQ(platform::RemoveAbandonedTemporaries(dir.file("missing"), claimed), 0);
}

TEST(LocalTime, ThreeWaysOfWritingATimeAndNothingElse) {
  const auto day = platform::ParseLocalTime("2024-03-05");
  const auto minute = platform::ParseLocalTime("2024-03-05T14:07");
  const auto second = platform::ParseLocalTime("2024-03-05 14:07:09");
  ASSERT_TRUE(day && minute && second);
  EXPECT_EQ(*minute - *day, 14 * 3600 + 7 * 60);
  EXPECT_EQ(*second - *minute, 9);
  EXPECT_EQ(platform::LocalIsoTime(*second).substr(0, 19), "2024-03-05T14:07:09");
  for (const char* wrong : {"", "yesterday", "2024-03-05x", "2024-03-05T14:07x", "2024-13-05", "2024-03-05T25:00"})
    EXPECT_FALSE(platform::ParseLocalTime(wrong)) << wrong;
}

}  // namespace

namespace platform {
namespace {

// A FIFO or a device where a file is expected is refused at once: opening a
// FIFO for reading would otherwise wait for a writer for ever.
TEST(PlainFilesOnly, AFifoOrADeviceIsRefusedAtOnceByEveryWayOfOpening) {
  test_support::TempDir dir;
  const std::string fifo = dir.file("log.vxw");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_FALSE(ReadFileBytes(path, 64)) << path;
    EXPECT_FALSE(ReadOnlyFile::Open(path)) << path;
    UpdateFile update;
    EXPECT_FALSE(update.Open(path)) << path;
    EXPECT_NE(CopyFileReplacing(path, dir.file("copy")).find("not a plain file"), std::string::npos) << path;
  }
  EXPECT_FALSE(FileExists(dir.file("copy")));
}

// Renaming aside never replaces a file of the new name.
TEST(PlainFilesOnly, RenamingAsideNeverReplacesAFile) {
  test_support::TempDir dir;
  test_support::WriteFileBytes(dir.file("a"), {'a'});
  test_support::WriteFileBytes(dir.file("b"), {'b'});
  EXPECT_FALSE(RenameWithoutReplacing(dir.file("a"), dir.file("b")).empty());
  EXPECT_EQ(test_support::ReadFileText(dir.file("b")), "b");
  EXPECT_EQ(test_support::ReadFileText(dir.file("a")), "a");
  EXPECT_TRUE(RenameWithoutReplacing(dir.file("a"), dir.file("c")).empty());
  EXPECT_FALSE(FileExists(dir.file("a")));
  EXPECT_EQ(test_support::ReadFileText(dir.file("c")), "a");
}

}  // namespace
}  // namespace platform
