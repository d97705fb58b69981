// The weighing log against the simulated unit: the file made on the first
// start, records written at slot x 69 from the unit's page 2 and the ring
// going round from 998 to 0, the switches that keep it silent, a console
// killed at random moments while it logs, and zelo-log reading it back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "support/processes.h"
#include "support/test_support.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr std::size_t kRecordSize = 69;
constexpr int kRecords = 1000;
constexpr std::size_t kFileSize = kRecordSize * kRecords;
constexpr const char* kLivePoll = "RX 31 01 00 00 00 00 32";
constexpr const char* kPage2Poll = "RX 31 01 02";

// The log file as bytes, read and written record by record.
struct LogImage {
  std::vector<unsigned char> bytes;

  static LogImage Fillers(int32_t time_s) {
    LogImage image;
    for (int slot = 0; slot < kRecords; ++slot) image.Put(slot, 0, time_s, std::vector<unsigned char>(64, 0));
    return image;
  }
  void Put(int slot, unsigned char kind, int32_t time_s, const std::vector<unsigned char>& data) {
    bytes.resize(std::max(bytes.size(), (slot + 1) * kRecordSize));
    unsigned char* record = bytes.data() + slot * kRecordSize;
    record[0] = kind;
    for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<unsigned char>(static_cast<uint32_t>(time_s) >> (8 * i));
    std::copy(data.begin(), data.end(), record + 5);
  }
  std::vector<unsigned char> Record(int slot) const {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(slot * kRecordSize);
    return std::vector<unsigned char>(start, start + kRecordSize);
  }
  unsigned char Kind(int slot) const { return bytes[slot * kRecordSize]; }
  int32_t Time(int slot) const {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[slot * kRecordSize + 1 + i]) << (8 * i);
    return static_cast<int32_t>(value);
  }
  // The fields of the unit's extract (big-endian) that the tests look at.
  uint32_t Word32(int slot, std::size_t offset) const {
    const unsigned char* d = bytes.data() + slot * kRecordSize + 5 + offset;
    return (static_cast<uint32_t>(d[0]) << 24) | (static_cast<uint32_t>(d[1]) << 16) |
           (static_cast<uint32_t>(d[2]) << 8) | d[3];
  }
  int Word16(int slot, std::size_t offset) const {
    const unsigned char* d = bytes.data() + slot * kRecordSize + 5 + offset;
    return (d[0] << 8) | d[1];
  }
  uint32_t Total(int slot) const { return Word32(slot, 0); }
  int Lane(int slot) const { return bytes[slot * kRecordSize + 5 + 4]; }
  int PackWeight(int slot) const { return Word16(slot, 6); }
  int SetWeight(int slot) const { return Word16(slot, 8); }
  int Overweight(int slot) const { return static_cast<int16_t>(Word16(slot, 10)); }
};

LogImage ReadLog(const ConsoleSession& session) {
  return LogImage{test_support::ReadFileBytes(session.RootFile("LOGGING.vxw"))};
}

int SavedSlot(const ConsoleSession& session) {
  const auto save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  if (save.size() < 512) return -1;
  return static_cast<int16_t>(save[33] | (save[34] << 8));
}

std::vector<unsigned char> Pattern(unsigned char first) {
  std::vector<unsigned char> data(64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(first + i);
  return data;
}

// A few more polls of the live page: the turns after a record (save file,
// flush) have been taken.
void WaitForPolls(ConsoleSession& session) {
  const std::size_t polls = session.sim().TraceLines(kLivePoll).size();
  EXPECT_TRUE(test_support::WaitUntil(10000, [&] { return session.sim().TraceLines(kLivePoll).size() >= polls + 3; }));
}

// One pack on a lane, and the record it makes: the slot in the save file
// moves on once the record is written.
void Deliver(ConsoleSession& session, const std::string& lane_and_weight, int slot_after) {
  session.Control("deliver " + lane_and_weight);
  EXPECT_TRUE(test_support::WaitUntil(10000, [&] { return SavedSlot(session) == slot_after; }))
      << "after deliver " << lane_and_weight << " the save file holds slot " << SavedSlot(session);
}

// The weighing log on in the machine configuration, the log file and the
// saved slot as given; the console runs until the test says "go-end".
void StartLogging(ConsoleSession& session, bool flash_only, const LogImage& log, int slot,
                  const std::vector<std::string>& arguments = {"-l"}) {
  session.WriteMachineConfig(MachineSettings{.flash_only = flash_only, .weighing_log = true});
  test_support::WriteFileBytes(session.RootFile("LOGGING.vxw"), log.bytes);
  session.WriteSaveFile("", false, slot);
  session.Start("await go-end\nquit\n", arguments);
  WaitUntilLive(session);
}

struct LogListing {
  int exit_code = -1;
  std::vector<std::vector<std::string>> rows;  // CSV fields, header left out
  std::string errors;
};

LogListing RunZeloLog(const ConsoleSession& session, const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {ZELO_LOG_BINARY};
  argv.insert(argv.end(), options.begin(), options.end());
  const std::string out = session.SessionFile("zelo-log.csv");
  const std::string err = session.SessionFile("zelo-log.err");
  const pid_t pid = test_support::StartProgram(argv, {{"ZELO_ROOT", session.RootFile("")}}, out, err);
  LogListing listing;
  listing.exit_code = test_support::WaitForExit(pid, 20000);
  std::istringstream lines(test_support::ReadFileText(out));
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    listing.rows.push_back(fields);
  }
  listing.errors = test_support::ReadFileText(err);
  return listing;
}

TEST(WeighingLogE2E, FirstStartMakesTheFileOfFillersAndAsksForARestart) {
  ConsoleSession session;
  session.WriteMachineConfig(MachineSettings{.weighing_log = true});
  session.WriteSaveFile("PRG_03.USR", false, 500);
  const auto before = static_cast<int32_t>(std::time(nullptr));
  session.Start("quit\n", {"-n"});
  const auto made = session.Finish();
  const auto after = static_cast<int32_t>(std::time(nullptr));
  EXPECT_EQ(made.exit_code, 1);
  EXPECT_EQ(made.output, "/nCreating Logging file .....\n\nMade new Logging file  -Please restart-\n\nERROR STOP\n\n");

  const LogImage log = ReadLog(session);
  ASSERT_EQ(log.bytes.size(), kFileSize);
  const int32_t made_at = log.Time(0);
  EXPECT_GE(made_at, before);
  EXPECT_LE(made_at, after);
  for (int slot = 0; slot < kRecords; ++slot) {
    ASSERT_EQ(log.Kind(slot), 0) << slot;
    ASSERT_EQ(log.Time(slot), made_at) << slot;
    ASSERT_EQ(log.Word32(slot, 0), 0u) << slot;
  }
  EXPECT_EQ(SavedSlot(session), 0);
  const auto save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  EXPECT_EQ(std::string(save.begin(), save.begin() + 10), "PRG_03.USR");

  // The next start finds the file and runs with it as it is.
  session.Start("quit\n", {"-n"});
  const auto next = session.Finish();
  EXPECT_EQ(next.output, kStatisticsStop);
  EXPECT_EQ(ReadLog(session).bytes, log.bytes);
}

TEST(WeighingLogE2E, ALogThatIsThereButCannotBeOpenedIsNeverReplaced) {
  ConsoleSession session;
  session.WriteMachineConfig(MachineSettings{.weighing_log = true});
  // Not a file the console can write its records into.
  std::filesystem::create_directories(session.RootFile("LOGGING.vxw"));
  test_support::WriteFileBytes(session.RootFile("LOGGING.vxw/kept"), {1});
  session.Start("quit\n", {"-n"});
  const auto run = session.Finish();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "\n\nCannot make Logging file\n\nERROR STOP\n\n");
  EXPECT_TRUE(test_support::FileExists(session.RootFile("LOGGING.vxw/kept")));
}

TEST(WeighingLogE2E, RecordsLieAtSlotTimes69AndTheRingWrapsFrom998To0) {
  ConsoleSession session;
  // A ring that has gone round before: slots 0 and 1 hold older weighings.
  LogImage prepared = LogImage::Fillers(1'000'000);
  prepared.Put(0, 1, 2'000'000, Pattern(0xA0));
  prepared.Put(1, 1, 2'000'001, Pattern(0xB0));
  const auto before = static_cast<int32_t>(std::time(nullptr));
  StartLogging(session, true, prepared, 997);
  Deliver(session, "A 1234", 998);
  Deliver(session, "B 1500", 0);  // the ring wraps: with FLASH Only the log is flushed now
  WaitForPolls(session);
  // The flush put the latest record once more into its own slot, 998; the
  // older weighing in slot 0 waits for the next record.
  EXPECT_EQ(ReadLog(session).Record(0), prepared.Record(0));
  Deliver(session, "A 1600", 1);
  session.Go("go-end");
  session.Finish();
  const auto after = static_cast<int32_t>(std::time(nullptr));
  EXPECT_EQ(session.sim().TraceLines(kPage2Poll).size(), 3u);

  const LogImage log = ReadLog(session);
  ASSERT_EQ(log.bytes.size(), kFileSize);
  struct Written {
    int slot;
    std::size_t offset;
    uint32_t total;
    int lane;
    int weight;
  };
  const Written written[] = {{997, 68793, 1, 0, 1234}, {998, 68862, 2, 1, 1500}, {0, 0, 3, 0, 1600}};
  for (const Written& w : written) {
    ASSERT_EQ(w.slot * kRecordSize, w.offset);
    EXPECT_EQ(log.Kind(w.slot), 1) << w.slot;
    EXPECT_GE(log.Time(w.slot), before) << w.slot;
    EXPECT_LE(log.Time(w.slot), after) << w.slot;
    EXPECT_EQ(log.Total(w.slot), w.total) << w.slot;
    EXPECT_EQ(log.Lane(w.slot), w.lane) << w.slot;
    EXPECT_EQ(log.PackWeight(w.slot), w.weight) << w.slot;
  }
  // Nothing else moved: not the older weighing in slot 1 (the next to be
  // written), not the filler after the ring, not the flush.
  for (int slot = 1; slot < kRecords; ++slot) {
    if (slot == 997 || slot == 998) continue;
    ASSERT_EQ(log.Record(slot), prepared.Record(slot)) << "slot " << slot;
  }
  EXPECT_EQ(SavedSlot(session), 1);

  // zelo-log: oldest first, from the slot the next record goes to.
  const LogListing listing = RunZeloLog(session);
  EXPECT_EQ(listing.exit_code, 0) << listing.errors;
  std::vector<std::string> slots;
  std::vector<std::string> weights;
  for (const auto& row : listing.rows) {
    ASSERT_GE(row.size(), 12u);
    slots.push_back(row[0]);
    weights.push_back(row[7]);
  }
  EXPECT_EQ(slots, (std::vector<std::string>{"1", "997", "998", "0"}));
  EXPECT_EQ(weights, (std::vector<std::string>{std::to_string(0xB6 * 256 + 0xB7), "1234", "1500", "1600"}));
  ASSERT_EQ(listing.rows.size(), 4u);
  EXPECT_EQ(listing.rows[1][5], "A");
  EXPECT_EQ(listing.rows[2][5], "B");
  EXPECT_EQ(listing.rows[1][1].size(), std::string("2024-03-05T14:07:09+01:00").size()) << listing.rows[1][1];

  // The records' own times choose with --since and --until.
  EXPECT_EQ(RunZeloLog(session, {"--since", "2000-01-01"}).rows.size(), 3u);
  const LogListing old = RunZeloLog(session, {"--until", "2000-01-01T00:00"});
  ASSERT_EQ(old.rows.size(), 1u);
  EXPECT_EQ(old.rows[0][0], "1");

  // The same log with a damaged record and cut short: what can be read is
  // listed, the rest is named with its offset.
  std::vector<unsigned char> damaged = log.bytes;
  damaged[997 * kRecordSize] = 9;
  damaged.resize(998 * kRecordSize + 20);
  const std::string copy = session.SessionFile("damaged.vxw");
  test_support::WriteFileBytes(copy, damaged);
  const LogListing read = RunZeloLog(session, {"--log", copy});
  EXPECT_EQ(read.exit_code, 2);
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0][0], "1");
  EXPECT_EQ(read.rows[1][0], "0");
  EXPECT_NE(read.errors.find("offset 68793: damaged record in slot 997: kind 9"), std::string::npos) << read.errors;
  EXPECT_NE(read.errors.find("offset 68882: short file"), std::string::npos) << read.errors;
}

// A console stopped between writing a record and writing its slot into the
// save file left a weighing at the saved slot, newer than the one before
// it: the next start goes on after it instead of writing over it.
TEST(WeighingLogE2E, AStartAfterARecordWhoseSlotWasNotSavedGoesOnAfterIt) {
  ConsoleSession session;
  LogImage prepared = LogImage::Fillers(1'000'000);
  prepared.Put(10, 1, 2'000'000, Pattern(0x10));
  prepared.Put(11, 1, 2'000'005, Pattern(0x20));
  StartLogging(session, false, prepared, 11);
  Deliver(session, "A 1111", 13);
  session.Go("go-end");
  session.Finish();
  const LogImage log = ReadLog(session);
  EXPECT_EQ(log.Record(10), prepared.Record(10));
  EXPECT_EQ(log.Record(11), prepared.Record(11));
  EXPECT_EQ(log.Kind(12), 1);
  EXPECT_EQ(log.PackWeight(12), 1111);
}

// A record that crosses from one page of the file into the next goes in
// piece by piece (so that a kill cannot leave half of it) and ends up whole,
// its neighbours untouched.
TEST(WeighingLogE2E, ARecordAcrossAPageBoundaryIsWrittenWhole) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  int slot = 0;
  while ((slot * kRecordSize) / page == (slot * kRecordSize + kRecordSize - 1) / page) ++slot;
  ASSERT_LT(slot, 998);
  ConsoleSession session;
  // A ring gone round: the oldest weighing at the slot, the newest before it.
  LogImage prepared = LogImage::Fillers(1'000'000);
  prepared.Put(slot - 1, 1, 3'000'000, Pattern(0x10));
  prepared.Put(slot, 1, 2'000'000, Pattern(0x20));
  prepared.Put(slot + 1, 1, 2'000'001, Pattern(0x30));
  const auto before = static_cast<int32_t>(std::time(nullptr));
  StartLogging(session, false, prepared, slot);
  Deliver(session, "A 1234", slot + 1);
  session.Go("go-end");
  session.Finish();
  const LogImage log = ReadLog(session);
  ASSERT_EQ(log.bytes.size(), kFileSize);
  EXPECT_EQ(log.Kind(slot), 1);
  EXPECT_GE(log.Time(slot), before);
  EXPECT_EQ(log.PackWeight(slot), 1234);
  EXPECT_EQ(log.Lane(slot), 0);
  for (int other = 0; other < kRecords; ++other) {
    if (other == slot) continue;
    ASSERT_EQ(log.Record(other), prepared.Record(other)) << "slot " << other;
  }
}

TEST(WeighingLogE2E, FlashOnlyWithoutTheLoggingSwitchWritesNothing) {
  ConsoleSession session;
  const LogImage prepared = LogImage::Fillers(1'000'000);
  StartLogging(session, true, prepared, 5, {});
  for (const char* pack : {"deliver A 1000", "deliver B 1100", "deliver A 1200"}) session.Control(pack);
  session.Go("go-end");
  session.Finish();
  EXPECT_TRUE(session.sim().TraceLines(kPage2Poll).empty());
  EXPECT_EQ(ReadLog(session).bytes, prepared.bytes);
  EXPECT_EQ(SavedSlot(session), 5);
}

// The console is killed (kill -9) at random moments while the unit packs
// fast and the log is flushed after every record. After every kill the
// file is whole, every record written before is still there byte for byte,
// and the records follow each other from the first slot without a gap; the
// next start goes on after the last record even when its slot had not yet
// reached the save file.
TEST(WeighingLogE2E, AConsoleKilledWhileLoggingLeavesEveryEarlierRecordIntact) {
  ConsoleSession session({"--production", "on", "--pack-interval", "30:70"});
  session.WriteMachineConfig(MachineSettings{.flash_only = false, .weighing_log = true});
  test_support::WriteFileBytes(session.RootFile("LOGGING.vxw"), LogImage::Fillers(1'000'000).bytes);
  constexpr int kFirstSlot = 960;  // the ring wraps during the test
  session.WriteSaveFile("", false, kFirstSlot);
  session.sim().Control("program 1000");
  const auto started = static_cast<int32_t>(std::time(nullptr));

  std::mt19937 random(12);
  // Every pack may be logged once the console has taken the unit's first
  // answer to the live page (it polls it again only then); the kill comes at
  // a random moment of the 1.8 s after that.
  std::uniform_int_distribution<int> kill_after_ms(0, 1800);
  LogImage previous = ReadLog(session);
  int records = 0;
  constexpr int kKills = 10;
  for (int kill = 0; kill < kKills; ++kill) {
    const std::size_t live_polls = session.sim().TraceLines(kLivePoll).size();
    session.Start("await never\n", {"-l"});
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      return session.sim().TraceLines(kLivePoll).size() >= live_polls + 2;
    })) << "kill " << kill << ": the console never polled the live page twice";
    std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms(random)));
    session.Signal(SIGKILL);
    session.Finish();

    const LogImage log = ReadLog(session);
    ASSERT_EQ(log.bytes.size(), kFileSize) << "kill " << kill;
    for (int slot = 0; slot < kRecords; ++slot) {
      if (previous.Kind(slot) != 1) continue;
      ASSERT_EQ(log.Record(slot), previous.Record(slot)) << "kill " << kill << " slot " << slot;
    }
    // The weighings run without a gap from the first slot on.
    records = 0;
    uint32_t last_total = 0;
    for (int i = 0; i < 999; ++i) {
      const int slot = (kFirstSlot + i) % 999;
      if (log.Kind(slot) != 1) break;
      EXPECT_GE(log.Total(slot), last_total) << "slot " << slot;
      EXPECT_EQ(log.PackWeight(slot), log.SetWeight(slot) + log.Overweight(slot)) << "slot " << slot;
      EXPECT_GE(log.Time(slot), started) << "slot " << slot;
      last_total = log.Total(slot);
      ++records;
    }
    for (int i = records; i < 999; ++i) ASSERT_EQ(log.Kind((kFirstSlot + i) % 999), 0) << "kill " << kill;
    // The save file is at most one record behind.
    const int next = (kFirstSlot + records) % 999;
    const int saved = SavedSlot(session);
    EXPECT_TRUE(saved == next || (records > 0 && saved == (next + 998) % 999))
        << "kill " << kill << ": " << records << " records, slot " << saved;
    previous = log;
  }
  EXPECT_GT(records, 40) << "the kills came before the console logged much";
  EXPECT_EQ(ReadLog(session).Kind(999), 0);

  const LogListing listing = RunZeloLog(session);
  EXPECT_EQ(listing.exit_code, 0) << listing.errors;
  ASSERT_EQ(listing.rows.size(), static_cast<std::size_t>(records));
  EXPECT_EQ(listing.rows.front()[0], std::to_string(kFirstSlot));
  for (std::size_t i = 1; i < listing.rows.size(); ++i)
    EXPECT_LE(std::stoul(listing.rows[i - 1][4]), std::stoul(listing.rows[i][4])) << "row " << i;
}

}  // namespace
}  // namespace e2e
