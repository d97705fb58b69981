// The basic settings copied into the program files: which files get them,
// which are left alone, what a rewrite that fails leaves behind, and a copy
// that a console ended half-way finished at the next start from its
// journal.
#include "screens/basic_settings_screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/machine_config.h"
#include "support/test_support.h"

namespace screens {
namespace {

// Every setting written.
BasicSettingsCopy AllSix(const BasicSettingValues& values) {
  BasicSettingsCopy copy;
  copy.values = values;
  copy.written.fill(true);
  return copy;
}

using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

std::string ProgramFile(int file_number) {
  char name[16];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

// A record whose every byte says where it is, so that any byte moved or
// changed shows.
std::vector<unsigned char> Record(std::size_t size, int file_number) {
  std::vector<unsigned char> record(size);
  for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<unsigned char>(i + 7 * file_number);
  return record;
}

// Bucket close 1,25 s, product 100 g, fill 0,25 s, time-weight 300 g,
// auto-tare 20, buffer close 1,50 s, little-endian at offsets 59 to 69.
std::vector<unsigned char> WithSettings(std::vector<unsigned char> record) {
  const uint16_t settings[] = {1250, 100, 250, 300, 20, 1500};
  for (std::size_t i = 0; i < 6; ++i) {
    record.at(59 + 2 * i) = static_cast<unsigned char>(settings[i]);
    record.at(60 + 2 * i) = static_cast<unsigned char>(settings[i] >> 8);
  }
  return record;
}

class ProgramCopies : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    formats::machine_config = formats::MachineConfig{};
  }
  void TearDown() override { ASSERT_EQ(chdir(old_dir_), 0); }

  void Write(int file_number, const std::vector<unsigned char>& bytes) {
    WriteFileBytes(dir_.file(ProgramFile(file_number)), bytes);
  }
  std::vector<unsigned char> Read(int file_number) const { return ReadFileBytes(dir_.file(ProgramFile(file_number))); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::TempDir dir_;
  char old_dir_[4096] = {};
};

// Files 0 to 90 that exist and hold a whole record get the six settings and
// nothing else changes in them; a short file is not a record and stays as it
// is; no file is made where there was none.
TEST_F(ProgramCopies, EveryWholeProgramFileGetsTheSettings) {
  const std::vector<int> whole = {0, 4, 89, 90};
  for (int file_number : whole) Write(file_number, Record(117, file_number));
  Write(7, Record(50, 7));
  ApplyBasicSettingsToPrograms(AllSix({1250, 100, 250, 300, 20, 1500}));
  for (int file_number : whole) EXPECT_EQ(Read(file_number), WithSettings(Record(117, file_number))) << file_number;
  EXPECT_EQ(Read(7), Record(50, 7));
  EXPECT_EQ(Names(), (std::vector<std::string>{"PRG_00.USR", "PRG_04.USR", "PRG_07.USR", "PRG_89.USR", "PRG_90.USR"}));
}

// The disk takes no more than part of a record (a full disk, a quota): each
// program keeps its old file whole, and no temporary file is left beside it.
TEST_F(ProgramCopies, ARewriteThatFailsLeavesTheOldFileWhole) {
  for (int file_number : {0, 4, 89}) Write(file_number, Record(117, file_number));
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 60;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ApplyBasicSettingsToPrograms(AllSix({1250, 100, 250, 300, 20, 1500}));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  signal(SIGXFSZ, old_handler);
  for (int file_number : {0, 4, 89}) EXPECT_EQ(Read(file_number), Record(117, file_number)) << file_number;
  EXPECT_EQ(Names(), (std::vector<std::string>{"PRG_00.USR", "PRG_04.USR", "PRG_89.USR"}));
}

}  // namespace
// A copy the unit could not confirm for every value writes only those it
// did: the others stay as each file has them.
TEST_F(ProgramCopies, OnlyTheValuesOfTheMaskAreWritten) {
  Write(0, Record(117, 0));
  BasicSettingsCopy copy = AllSix({1250, 100, 250, 300, 20, 1500});
  copy.written = {false, true, false, false, true, false};
  ApplyBasicSettingsToPrograms(copy);
  std::vector<unsigned char> expected = Record(117, 0);
  const std::vector<unsigned char> all = WithSettings(Record(117, 0));
  for (std::size_t at : {61u, 62u, 67u, 68u}) expected[at] = all[at];
  EXPECT_EQ(Read(0), expected);
  EXPECT_FALSE(std::filesystem::exists(dir_.file(kBasicSettingsJournal))) << "the journal is gone once done";
}

// The journal says what a copy writes; one found at the start is a copy a
// console did not finish: it is finished then, and gone. A text that is no
// journal of ours is not taken for one.
TEST_F(ProgramCopies, AJournalLeftBehindIsFinishedAtTheNextStart) {
  BasicSettingsCopy copy = AllSix({1250, 100, 250, 300, 20, 1500});
  copy.written[2] = false;
  const std::string text = BasicSettingsJournalText(copy);
  const auto parsed = ParseBasicSettingsJournal(text);
  ASSERT_TRUE(parsed.has_value()) << text;
  EXPECT_EQ(parsed->values, (BasicSettingValues{1250, 100, 0, 300, 20, 1500}));
  EXPECT_EQ(parsed->written, (BasicSettingMask{true, true, false, true, true, true}));
  for (const char* broken : {"", "zelo basis 1\n1\n2\n", "zelo basis 1\n1\n2\n3\n4\n5\n70000\n", "other\n"})
    EXPECT_FALSE(ParseBasicSettingsJournal(broken).has_value()) << broken;

  for (int file_number : {0, 4}) Write(file_number, Record(117, file_number));
  Write(89, WithSettings(Record(117, 89)));  // the copy had come this far
  const std::string all = BasicSettingsJournalText(AllSix({1250, 100, 250, 300, 20, 1500}));
  WriteFileBytes(dir_.file(kBasicSettingsJournal), std::vector<unsigned char>(all.begin(), all.end()));
  EXPECT_TRUE(FinishUnfinishedBasicSettingsCopy());
  for (int file_number : {0, 4, 89}) EXPECT_EQ(Read(file_number), WithSettings(Record(117, file_number))) << file_number;
  EXPECT_FALSE(std::filesystem::exists(dir_.file(kBasicSettingsJournal)));
  EXPECT_FALSE(FinishUnfinishedBasicSettingsCopy()) << "nothing left to finish";
}

}  // namespace screens
