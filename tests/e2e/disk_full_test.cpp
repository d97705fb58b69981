// A disk that fills up while the console saves: each of its files is
// replaced through a temporary file, so a save that cannot be completed
// leaves the old file whole and nothing beside it, and ends as the save
// failing ends. The console runs under a file-size limit (prlimit --fsize,
// with SIGXFSZ ignored), which makes a write past the limit fail as on a
// full disk; each case's limit lies below the size of the file saved and
// above those of the files the run has no reason to write.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "frame_lines.h"

namespace e2e {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* kFetchMachineData = "RX 31 10 00 00 00 00 41";
constexpr std::size_t kLogRecordSize = 69;

Bytes Pattern(std::size_t size, unsigned char first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + 3 * i);
  return bytes;
}

std::string ErrorStopText(const std::string& text) { return "\n\n" + text + "\n\nERROR STOP\n\n"; }

// A log whose every record is an older weighing.
Bytes FullLog() {
  Bytes log(kLogRecordSize * 1000, 0);
  for (std::size_t slot = 0; slot < 999; ++slot) {
    log[slot * kLogRecordSize] = 1;
    for (std::size_t i = 1; i < kLogRecordSize; ++i) log[slot * kLogRecordSize + i] = static_cast<unsigned char>(slot + i);
  }
  return log;
}

void NoProgramRequest(ConsoleSession& session) {
  for (const char* line : {"request program off", "program 1000"}) session.sim().Control(line);
}

void WriteOldParameters(const ConsoleSession& session) {
  Bytes old_file = Pattern(130, 0x21);
  old_file[128] = 1;
  old_file[129] = 0;
  test_support::WriteFileBytes(session.VxworkFile("prametrs.vxw"), old_file);
}

void WaitForFetch(ConsoleSession& session) {
  ASSERT_TRUE(session.sim().WaitForTrace(kFetchMachineData, 20000)) << session.sim().Trace();
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return PolledOnAfter(session.sim().Trace(), kFetchMachineData, 3); }));
  session.Go("fetched");
}

struct DiskFullCase {
  const char* name;
  const char* file;        // under drive C
  long limit_bytes;        // below the file's size
  std::vector<std::string> arguments;
  std::function<void(ConsoleSession&)> prepare;   // the old files, the unit's state
  std::string keys;
  std::function<void(ConsoleSession&)> drive;     // what the unit does once the console runs
  std::string output;      // how the run ends
  // With room on the disk, the same run replaces the file: the steps reach
  // the save. Checked for the saves that fail without a word.
  bool check_with_room = false;
};

std::vector<DiskFullCase> Cases() {
  const std::string quietly_on = kStatisticsStop;
  return {
      {"save file: the language chosen at start", "vxwork/save.vxw", 256, {},
       [](ConsoleSession& session) {
         std::filesystem::copy_file(std::string(ZELO_MESSAGE_FILES_DIR) + "/ZELO_GB.MSG", session.VxworkFile("ZELO_GB.MSG"));
         session.WriteSaveFile("PRG_01.USR", false);
       },
       "await never\n", nullptr, ErrorStopText("Writing SAVE data")},
      {"parameter file: made on the first start", "vxwork/prametrs.vxw", 129, {},
       [](ConsoleSession& session) { std::filesystem::remove(session.VxworkFile("prametrs.vxw")); },
       "await never\n", nullptr, ErrorStopText("CANT make parameter filec:\\vxwork\\prametrs.vxw")},
      {"parameter file: the unit's parameters taken", "vxwork/prametrs.vxw", 129, {},
       [](ConsoleSession& session) {
         NoProgramRequest(session);
         session.sim().Control("request parameters on");
       },
       "await never\n", nullptr, ErrorStopText("FAULT saving parameters")},
      {"mach.cfg: saved from the configuration pages", "vxwork/mach.cfg", 90, {}, nullptr,
       "F3\nF5\ntype trelok\nEnter\ntype 4321\nEnter\nF2\nawait never\n", nullptr,
       ErrorStopText("Cannot open for write c:\\vxwork\\mach.cfg")},
      {"program file: saved on the program edit screen", "vxwork/PRG_00.USR", 100, {},
       [](ConsoleSession& session) { session.WriteProgram(0, 3000, "Kaas", 0, 0x0411); },
       "F6\nEnter\ntype Z\nF4\nEsc\nquit\n", nullptr, quietly_on, true},
      {".MC file: the machine data fetched", "vxwork/PRG_02.MC", 120, {},
       [](ConsoleSession& session) {
         session.WriteMachineConfig(MachineSettings{.flash_only = false});
         session.WriteProgram(2, 3000, "Kaas");
         session.WriteSaveFile("PRG_02.USR", true);
         test_support::WriteFileBytes(session.VxworkFile("PRG_02.MC"), Pattern(128, 0x40));
         NoProgramRequest(session);
         session.sim().Control("total 100");
       },
       "await fetched\nquit\n", WaitForFetch, quietly_on, true},
      {"program files: the basic settings copied into them", "vxwork/PRG_01.USR", 100, {},
       [](ConsoleSession& session) {
         for (int i = 0; i < 3; ++i) session.WriteProgram(i, static_cast<uint16_t>(3000 + i), "Programma");
       },
       // F9, a key without a job on "Basis", is taken only once F4 and the
       // copies into the programs behind it are over.
       "F6\nTab\nTab\nTab\nTab\nTab\nShift+Tab\ntype 045\nF4\nF9\nquit\n", nullptr, quietly_on, true},
      {"weighing log: a record past the limit", "LOGGING.vxw", 50000, {"-l"},
       [](ConsoleSession& session) {
         session.WriteMachineConfig(MachineSettings{.flash_only = false, .weighing_log = true});
         test_support::WriteFileBytes(session.RootFile("LOGGING.vxw"), FullLog());
         // Slot 800 lies at 55200, past the limit.
         session.WriteSaveFile("", false, 800);
         NoProgramRequest(session);
       },
       "await never\n",
       [](ConsoleSession& session) {
         ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00 00 00 00 32", 20000));
         session.sim().Control("deliver A 1234");
       },
       ErrorStopText("Error writing logfile")},
      {"weighing log: made new on a start without one", "LOGGING.vxw", 50000, {},
       [](ConsoleSession& session) { session.WriteMachineConfig(MachineSettings{.weighing_log = true}); },
       "await never\n", nullptr, "/nCreating Logging file ....." + ErrorStopText("Error writing logfile")},
  };
}

// The files of drive C that hold anything the console made on the way.
std::vector<std::string> Temporaries(const ConsoleSession& session) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session.RootFile("")))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path().string());
  return found;
}

std::optional<Bytes> FileBytes(const std::string& path) {
  if (!test_support::FileExists(path)) return std::nullopt;
  return test_support::ReadFileBytes(path);
}

// The production record meets the same limit and reports it on lines of its
// own; what is judged here is how the save itself ends.
std::string WithoutRecordLines(const std::string& output) {
  std::string kept;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string line = output.substr(at, end - at);
    if (line.rfind("production record: ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

// The run of a case, with the file-size limit or with room.
std::optional<Bytes> RunCase(const DiskFullCase& c, bool limited, std::optional<Bytes>& before, std::string& output) {
  ConsoleSession session({"--production", "off"});
  // The files a start needs, there already: a run writes only the file of
  // its case.
  session.WriteMachineConfig({});
  WriteOldParameters(session);
  session.WriteSaveFile("", false);
  if (c.prepare) c.prepare(session);
  before = FileBytes(session.RootFile(c.file));
  // The console's output goes through a pipe, which the limit does not
  // reach, so that a long report of the same full disk by the production
  // record cannot cut off the text the save ends with.
  const std::vector<std::string> launcher = {
      "sh", "-c", "prlimit --fsize=" + std::to_string(c.limit_bytes) + " -- \"$@\" 2>&1 | cat", "sh"};
  session.Start(c.keys, c.arguments, {}, limited ? launcher : std::vector<std::string>{});
  if (c.drive) c.drive(session);
  output = WithoutRecordLines(session.Finish().output);
  EXPECT_TRUE(Temporaries(session).empty()) << Temporaries(session).front();
  return FileBytes(session.RootFile(c.file));
}

TEST(DiskFullE2E, ASaveThatCannotBeCompletedLeavesTheOldFileWhole) {
  // Ignored, so that a write past the limit fails instead of ending the
  // console; the disposition passes on to the console.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  for (const DiskFullCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::optional<Bytes> before;
    std::string output;
    const std::optional<Bytes> after = RunCase(c, true, before, output);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(after, before) << c.file << " changed";
    if (c.check_with_room) {
      std::string with_room_output;
      const std::optional<Bytes> saved = RunCase(c, false, before, with_room_output);
      EXPECT_EQ(with_room_output, kStatisticsStop);
      EXPECT_TRUE(saved && saved != before) << "with room the run does not replace " << c.file;
    }
  }
  signal(SIGXFSZ, old_handler);
}

}  // namespace
}  // namespace e2e
