// The operator's side of the main operation screen against the simulated
// weighing unit: starting a program with Alt + two digits, what then goes to
// the unit when it asks for the program, the program that comes back at
// start-up, paging, hand/automatic, emptying and reset, the counts and reset
// pop-ups, the options menu, and the machine data fetched back from the unit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "platform/sqlite_database.h"
#include "frame_lines.h"
#include "live_page.h"

namespace e2e {
namespace {

constexpr int kSetWeight = 125;
constexpr int kProgramName = 130;
constexpr int kPageCaption = 132;
constexpr int kProgramNumber = 133;
constexpr int kHandAutoButton = 202;
constexpr int kEmptyButton = 207;
constexpr std::size_t npos = std::string::npos;

// ---------------------------------------------------------------------------
// The line as the unit saw it.

// The trace line of a command frame the unit received.
std::string Command(int a, int b, int c, int d = 0) { return ReceivedCommand(a, b, c, d); }

// The trace, line by line, with look-ups in order.
class TraceLines {
 public:
  explicit TraceLines(const std::string& trace) {
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
  }
  // Index of the first line from `from` on that starts with the prefix.
  std::size_t Find(const std::string& prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i)
      if (lines_[i].rfind(prefix, 0) == 0) return i;
    return npos;
  }
  std::size_t FindLast(const std::string& prefix) const {
    for (std::size_t i = lines_.size(); i-- > 0;)
      if (lines_[i].rfind(prefix, 0) == 0) return i;
    return npos;
  }
  // Every line from `from` on that starts with one of the prefixes, in order.
  std::vector<std::string> Matching(const std::vector<std::string>& prefixes, std::size_t from = 0) const {
    std::vector<std::string> found;
    for (std::size_t i = from; i < lines_.size(); ++i)
      for (const std::string& prefix : prefixes)
        if (lines_[i].rfind(prefix, 0) == 0) {
          found.push_back(lines_[i]);
          break;
        }
    return found;
  }
  const std::string& operator[](std::size_t i) const { return lines_.at(i); }

 private:
  std::vector<std::string> lines_;
};

// The bytes of a trace line ("RX 32 01 ..." -> 0x32, 0x01, ...).
std::vector<uint8_t> LineBytes(const std::string& line) {
  std::istringstream in(line.substr(3));
  std::vector<uint8_t> bytes;
  for (std::string hex; in >> hex;) bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
  return bytes;
}

// The 128 data bytes of a block frame's trace line.
std::vector<uint8_t> BlockData(const std::string& line) {
  const std::vector<uint8_t> bytes = LineBytes(line);
  if (bytes.size() != 134) return {};
  return std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 132);
}

// Waits until the console has polled the live page `count` more times.
void WaitForPolls(ConsoleSession& session, std::size_t count = 3) {
  const std::size_t before = session.sim().TraceLines("RX 31 01 00").size();
  test_support::WaitUntil(10000, [&] { return session.sim().TraceLines("RX 31 01 00").size() >= before + count; });
}

void WaitForLines(ConsoleSession& session, const std::string& prefix, std::size_t count) {
  ASSERT_TRUE(test_support::WaitUntil(15000, [&] { return session.sim().TraceLines(prefix).size() >= count; }))
      << "no " << count << " x " << prefix << " in\n"
      << session.sim().Trace();
}

// ---------------------------------------------------------------------------
// The console's files.

// Every field of a weighing program, each with a value of its own so that a
// word at the wrong place in the program block shows.
struct ProgramRecord {
  uint16_t target_weight = 1250;
  uint16_t speed_tolerance = 11;
  uint16_t limit_tolerance = 22;
  std::string name = "Kaas 500g";
  uint16_t bucket_discharge_time = 333;
  uint16_t belt_speed = 44;
  uint16_t vibrator_run_on_time = 555;
  uint16_t extra_time_1 = 66;
  uint16_t extra_time_2 = 77;
  uint16_t buffer_discharge_time = 888;
  uint16_t reserved_39 = 99;
  std::array<uint16_t, 6> reserved_words = {101, 102, 103, 104, 105, 106};
  uint16_t format_version = 0x0507;
  uint16_t max_bucket_weight = 2500;
  uint16_t flags = 0x0001;
  uint16_t basic_settings = 1111;  // the six basic-setting words, not for the unit
  uint16_t buffering = 1;
  uint16_t nominal_bucket_count = 7;
  uint16_t discharge_belt_speed = 45;
};

void WriteProgramFile(ConsoleSession& session, int file_number, const ProgramRecord& program) {
  std::vector<unsigned char> record(117, 0);
  auto put = [&record](std::size_t offset, uint16_t value) {
    record[offset] = static_cast<unsigned char>(value);
    record[offset + 1] = static_cast<unsigned char>(value >> 8);
  };
  put(0, program.target_weight);
  put(2, program.speed_tolerance);
  put(4, program.limit_tolerance);
  for (std::size_t i = 0; i < program.name.size() && i < 20; ++i)
    record[6 + i] = static_cast<unsigned char>(program.name[i]);
  put(27, program.bucket_discharge_time);
  put(29, program.belt_speed);
  put(31, program.vibrator_run_on_time);
  put(33, program.extra_time_1);
  put(35, program.extra_time_2);
  put(37, program.buffer_discharge_time);
  put(39, program.reserved_39);
  for (std::size_t i = 0; i < 6; ++i) put(41 + 2 * i, program.reserved_words[i]);
  put(53, program.format_version);
  put(55, program.max_bucket_weight);
  put(57, program.flags);
  for (std::size_t offset = 59; offset <= 69; offset += 2) put(offset, program.basic_settings);
  put(71, program.buffering);
  put(73, program.nominal_bucket_count);
  put(75, program.discharge_belt_speed);
  for (std::size_t offset = 77; offset < 117; ++offset) record[offset] = 0xEE;
  char file[16];
  std::snprintf(file, sizeof file, "PRG_%02d.USR", file_number);
  test_support::WriteFileBytes(session.VxworkFile(file), record);
}

// The program block the unit must receive for the record on that machine,
// worked out word by word from the block's layout.
std::vector<uint8_t> ExpectedProgramBlock(const ProgramRecord& program, const MachineSettings& machine = {}) {
  std::vector<uint8_t> block(128, 0);
  auto put = [&block](std::size_t offset, uint16_t value) {
    block[offset] = static_cast<uint8_t>(value >> 8);
    block[offset + 1] = static_cast<uint8_t>(value);
  };
  const bool own_bucket_count = program.format_version >= 0x0400;
  const bool own_belt_speed = program.format_version >= 0x0411;
  put(0, program.target_weight);
  put(2, program.speed_tolerance);
  put(4, own_bucket_count ? program.nominal_bucket_count : static_cast<uint16_t>(machine.nominal_buckets));
  put(6, program.extra_time_1);
  put(8, own_belt_speed ? program.discharge_belt_speed : 10);
  put(14, program.extra_time_2);
  put(16, program.bucket_discharge_time);
  put(28, program.buffer_discharge_time);
  put(30, program.buffer_discharge_time);
  for (std::size_t i = 0; i < 4; ++i) put(32 + 2 * i, program.reserved_words[i]);
  put(42, program.max_bucket_weight);
  put(44, program.reserved_words[4]);
  put(46, program.reserved_words[5]);
  put(50, program.limit_tolerance);
  put(56, program.vibrator_run_on_time);
  put(58, own_belt_speed || !machine.discharge_belts ? program.flags : program.flags | 0x0008);
  put(78, program.belt_speed);
  put(80, program.buffering == 1 ? 0xFFFF : 0);
  return block;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The main operation screen is the one shown (pop-ups have buttons 201 to
// 204 of their own).
bool OnMainScreen(const ScreenDump& dump) { return dump.Has(kProgramNumber) && dump.Shows("F2 Hand / Auto"); }

std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

// ---------------------------------------------------------------------------

TEST(ProgramSelectionE2E, AltPairAsksAndYesSendsTheProgramAndItsMachineData) {
  ConsoleSession session;
  const ProgramRecord program;
  WriteProgramFile(session, 4, program);
  std::vector<unsigned char> machine_data(128);
  for (std::size_t i = 0; i < machine_data.size(); ++i) machine_data[i] = static_cast<unsigned char>(7 * i + 3);
  test_support::WriteFileBytes(session.VxworkFile("PRG_04.MC"), machine_data);

  session.Start("await go-select\nAlt+0\nAlt+5\ndump asked\nLeft\nEnter\nawait go-shown\ndump started\nquit\n");
  WaitUntilLive(session);
  session.Go("go-select");
  const ScreenDump asked = session.WaitForDump("asked");
  EXPECT_TRUE(asked.Shows("Let op"));
  EXPECT_TRUE(asked.Shows("Programma 05"));
  EXPECT_TRUE(asked.Shows("Kaas 500g"));
  EXPECT_TRUE(asked.Shows("opstarten?"));
  EXPECT_FALSE(OnMainScreen(asked));  // the question is in front

  // The unit asks for the program once the console has cleared (9, 1), and
  // gets it with its machine data.
  WaitForLines(session, "RX 32 01 00 00", 2);
  WaitForPolls(session);
  session.Go("go-shown");
  const ScreenDump started = session.WaitForDump("started");
  // The poll has written the choice already; the console still runs.
  const std::vector<unsigned char> save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  const auto run = session.Finish();
  EXPECT_NE(run.output.find(kStatisticsStop), npos) << "the transfer cost a link fault: " << run.output;

  EXPECT_EQ(started.Find(kProgramNumber).text, "05.");
  EXPECT_EQ(Trimmed(started.Find(kProgramName).text), "Kaas 500g");
  EXPECT_EQ(Trimmed(started.Find(kSetWeight).text), "1,250 kg");
  EXPECT_EQ(started.Find(105).highlight, 2);

  ASSERT_EQ(Command(13, 9, 11), "RX 31 0D 09 0B 00 00 52");
  const TraceLines trace(session.sim().Trace());
  const std::size_t hand = trace.Find(Command(13, 9, 11));
  ASSERT_NE(hand, npos) << "in automatic operation (9, 11) is set first";
  const std::size_t cleared = trace.Find("RX 31 0E 09 01 00 00 49", hand);
  ASSERT_NE(cleared, npos);
  const std::size_t announced = trace.Find(Command(9, 0, 0), cleared);
  ASSERT_NE(announced, npos);
  EXPECT_EQ(trace.Find("TX A5", announced), announced + 1);
  const std::size_t program_block = trace.Find("RX 32 01 00 00", announced);
  ASSERT_NE(program_block, npos);
  EXPECT_EQ(BlockData(trace[program_block]), ExpectedProgramBlock(program));
  const std::size_t machine_announced = trace.Find(Command(15, 0, 0), program_block);
  ASSERT_NE(machine_announced, npos);
  EXPECT_EQ(trace.Find("TX A5", machine_announced), machine_announced + 1);
  const std::size_t machine_block = trace.Find("RX 32 01 00 00", machine_announced);
  ASSERT_NE(machine_block, npos);
  EXPECT_EQ(BlockData(trace[machine_block]), std::vector<uint8_t>(machine_data.begin(), machine_data.end()));
  // Between the program block and command 15 the unit's answer to the block
  // was taken up whole: the unit answered it before 15 came.
  const std::size_t block_answer = trace.Find("TX 32 03", program_block);
  EXPECT_LT(block_answer, machine_announced);
  EXPECT_EQ(trace.Find(Command(13, 9, 1), program_block), npos) << "the machine data went instead";

  ASSERT_EQ(save.size(), 512u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(save.data())), "PRG_04.USR");
  EXPECT_EQ(save[13], 1);
}

// ---------------------------------------------------------------------------
// The program on a line that loses replies.

constexpr int kDeliveryNote = 135;
constexpr const char* kNotYetNote = "Nog niet in de weegunit";
constexpr const char* kGivenUpNote = "Niet in weegunit: kies opnieuw";

// The set weight (word 76) and the request byte (3) of the unit's last live
// page on the line, or nullopt before there is one. A status block on the
// line is "TX 32 03 00 00" and 128 data bytes.
struct UnitLivePage {
  uint16_t set_weight = 0;
  bool asks_for_program = false;
};
std::optional<UnitLivePage> LastLivePage(ConsoleSession& session) {
  const std::vector<std::string> pages = session.sim().TraceLines("TX 32 03 00 00");
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    const std::vector<uint8_t> data = BlockData(*page);
    if (data.empty()) continue;  // a reply spoiled on its way
    return UnitLivePage{static_cast<uint16_t>(data[76] << 8 | data[77]), (data[3] & 0x80) != 0};
  }
  return std::nullopt;
}

// A script that dumps the screen each time the test lets it go on, so that
// the test can look until the screen has settled. The names of the rounds
// begin with `run`, one name for each start of the console.
std::string DumpRounds(const std::string& before, const std::string& run, int rounds) {
  std::string script = before;
  for (int round = 0; round < rounds; ++round) {
    const std::string name = run + "-" + std::to_string(round);
    script += "await go-" + name + "\nwait 300\ndump " + name + "\n";
  }
  return script + "quit\n";
}

// Lets the dump rounds go until one satisfies `settled`; that dump.
ScreenDump DumpWhen(ConsoleSession& session, const std::string& run, int rounds,
                    const std::function<bool(const ScreenDump&)>& settled) {
  ScreenDump dump;
  for (int round = 0; round < rounds; ++round) {
    const std::string name = run + "-" + std::to_string(round);
    session.Go("go-" + name);
    dump = session.WaitForDump(name, 30000);
    if (settled(dump)) {
      for (int rest = round + 1; rest < rounds; ++rest) session.Go("go-" + run + "-" + std::to_string(rest));
      return dump;
    }
  }
  return dump;
}

std::vector<unsigned char> SaveFile(ConsoleSession& session) {
  return test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
}

// Half the replies lost: the announcement (9) may go unanswered twice, once
// or more. The operator's choice stays in save.vxw and on the screen; the
// screen says while the unit does not have the program, and the console
// sends it again each time the unit asks, until the unit runs it (or, five
// tries later, the screen says it gave up). What the screen shows at the end
// is what the unit runs.
TEST(ProgramSelectionE2E, AProgramAnnouncedOnANoisyLineIsSentAgainUntilTheUnitRunsIt) {
  for (const char* seed : {"5", "6"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    ConsoleSession session({"--production", "off", "--baud-pace", "--drop-rate", "0.5", "--seed", seed});
    const ProgramRecord program;  // 1250 g, "Kaas 500g"
    WriteProgramFile(session, 4, program);
    constexpr int kRounds = 60;
    session.Start(DumpRounds("await go-select\nAlt+0\nAlt+5\nLeft\nEnter\n", "noisy", kRounds));
    WaitUntilLive(session);
    session.Go("go-select");

    // The unit ends up with the program, or the console gives up on it.
    const auto unit_runs_it = [&] {
      const auto page = LastLivePage(session);
      return page && page->set_weight == program.target_weight && !page->asks_for_program;
    };
    const ScreenDump settled = DumpWhen(session, "noisy", kRounds, [&](const ScreenDump& dump) {
      const std::string note = Trimmed(dump.Find(kDeliveryNote).text);
      return note == kGivenUpNote || (unit_runs_it() && note.empty() &&
                                      Trimmed(dump.Find(kSetWeight).text) == "1,250 kg");
    });
    const std::vector<unsigned char> save = SaveFile(session);
    session.Finish(60000);

    ASSERT_TRUE(OnMainScreen(settled));
    EXPECT_EQ(settled.Find(kProgramNumber).text, "05.");
    EXPECT_EQ(Trimmed(settled.Find(kProgramName).text), "Kaas 500g");
    ASSERT_EQ(save.size(), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(save.data())), "PRG_04.USR");
    EXPECT_EQ(save[13], 1) << "the choice is kept";

    const TraceLines trace(session.sim().Trace());
    const std::vector<std::string> announcements = trace.Matching({Command(9, 0, 0)});
    EXPECT_LE(announcements.size(), 2u * 5u) << "five tries of two at most";
    const std::string note = Trimmed(settled.Find(kDeliveryNote).text);
    if (note == kGivenUpNote) {
      EXPECT_FALSE(unit_runs_it());
      EXPECT_EQ(announcements.size(), 10u);
      // Nor was the unit told that the console has no program.
      EXPECT_EQ(trace.Find(Command(13, 9, 1), trace.Find(Command(9, 0, 0))), npos);
    } else {
      // The unit took the block that followed an acknowledged 9.
      EXPECT_TRUE(unit_runs_it()) << session.sim().Trace();
      const std::size_t acknowledged = trace.FindLast("TX A5");
      ASSERT_NE(acknowledged, npos);
      const std::size_t block = trace.Find("RX 32 01 00 00", acknowledged);
      ASSERT_NE(block, npos);
      EXPECT_EQ(BlockData(trace[block]), ExpectedProgramBlock(program));
    }
  }
}

// A unit that never acknowledges the announcement: five tries, then the
// screen says the console gave up, and the selection stays. The next start
// finds it in save.vxw and brings it to a unit that answers again.
TEST(ProgramSelectionE2E, AnAnnouncementNeverAnsweredIsGivenUpOnScreenAndTheChoiceSurvivesARestart) {
  ConsoleSession session;
  const ProgramRecord program;
  WriteProgramFile(session, 4, program);
  session.sim().Control("ignore 9 on");
  constexpr int kRounds = 40;
  session.Start(DumpRounds("await go-select\nAlt+0\nAlt+5\nLeft\nEnter\n", "first", kRounds));
  WaitUntilLive(session);
  session.Go("go-select");
  const ScreenDump given_up = DumpWhen(session, "first", kRounds, [](const ScreenDump& dump) {
    return Trimmed(dump.Find(kDeliveryNote).text) == kGivenUpNote;
  });
  const std::vector<unsigned char> save = SaveFile(session);
  session.Finish(60000);

  EXPECT_EQ(Trimmed(given_up.Find(kDeliveryNote).text), kGivenUpNote);
  EXPECT_EQ(given_up.Find(kDeliveryNote).type, 9);  // purple, to be seen
  EXPECT_EQ(given_up.Find(kProgramNumber).text, "05.");
  EXPECT_EQ(Trimmed(given_up.Find(kSetWeight).text), "0,000 kg");  // the unit has no program
  EXPECT_EQ(session.sim().TraceLines(Command(9, 0, 0)).size(), 10u);
  // The unit is not told that the console has no program: it keeps asking.
  const TraceLines first_run(session.sim().Trace());
  EXPECT_EQ(first_run.Find(Command(13, 9, 1), first_run.Find(Command(9, 0, 0))), npos);
  ASSERT_EQ(save.size(), 512u);
  EXPECT_EQ(save[13], 1);

  // Started again with the unit answering: the restored program goes to it.
  session.sim().Control("ignore 9 off");
  session.Start(DumpRounds("", "second", kRounds));
  const ScreenDump delivered = DumpWhen(session, "second", kRounds, [](const ScreenDump& dump) {
    return Trimmed(dump.Find(kSetWeight).text) == "1,250 kg" && Trimmed(dump.Find(kDeliveryNote).text).empty();
  });
  session.Finish(60000);
  EXPECT_EQ(Trimmed(delivered.Find(kSetWeight).text), "1,250 kg");
  EXPECT_EQ(Trimmed(delivered.Find(kDeliveryNote).text), "");
  EXPECT_EQ(delivered.Find(kProgramNumber).text, "05.");
  const TraceLines trace(session.sim().Trace());
  const std::size_t block = trace.FindLast("RX 32 01 00 00");
  ASSERT_NE(block, npos);
  EXPECT_EQ(BlockData(trace[block]), ExpectedProgramBlock(program));
}

// While the unit does not have the program yet the screen says so; once it
// has, the note is gone.
TEST(ProgramSelectionE2E, TheNoteShowsOnlyWhileTheUnitLacksTheProgram) {
  ConsoleSession session;
  WriteProgramFile(session, 4, ProgramRecord{});
  session.Start("await go-select\nAlt+0\nAlt+5\nLeft\nEnter\nawait go-pending\nwait 1200\ndump pending\n"
                "await go-delivered\nwait 1200\ndump delivered\nquit\n");
  WaitUntilLive(session);
  session.sim().Control("ignore 9 on");  // the unit asks, the console's tries go unanswered
  session.Go("go-select");
  WaitForLines(session, Command(9, 0, 0), 2);
  session.Go("go-pending");
  const ScreenDump pending = session.WaitForDump("pending");
  session.sim().Control("ignore 9 off");
  WaitForLines(session, "RX 32 01 00 00", 1);
  WaitForPolls(session);
  session.Go("go-delivered");
  const ScreenDump delivered = session.WaitForDump("delivered");
  session.Finish();
  EXPECT_EQ(Trimmed(pending.Find(kDeliveryNote).text), kNotYetNote);
  EXPECT_EQ(Trimmed(delivered.Find(kDeliveryNote).text), "");
  EXPECT_EQ(delivered.Find(kDeliveryNote).type, 1);
  EXPECT_EQ(Trimmed(delivered.Find(kSetWeight).text), "1,250 kg");
}

TEST(ProgramSelectionE2E, NoEscAndNumbersOutsideTheListStartNothing) {
  ConsoleSession session;
  // Programs 5, 25 and 40 exist, and a file that would be program 91.
  for (int file_number : {4, 24, 39, 90}) WriteProgramFile(session, file_number, ProgramRecord{});

  session.Start(
      "await go-keys\n"
      "Alt+0\nAlt+5\nEnter\n"                     // "Nee", where the question starts
      "Alt+2\nAlt+5\nEsc\nPgDn\ndump after-25\n"  // Esc, then on from program 25's page
      "Alt+9\nAlt+1\ndump after-91\n"
      "Alt+0\nAlt+0\ndump after-00\n"
      "Up\nEnter\ndump asked-40\nEsc\n"  // the cursor wraps to the tenth button of the fourth page
      "wait 1500\ndump after-all\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  // Refused, but the list has already gone to program 25's page (the
  // third): PgDn leads to the fourth, not the second.
  const ScreenDump after_25 = session.WaitForDump("after-25");
  EXPECT_EQ(after_25.Find(kPageCaption).text, "Pagina 4 van 9");
  // A question shown for 91 or 00 would have been the screen dumped.
  for (const char* name : {"after-91", "after-00"}) {
    SCOPED_TRACE(name);
    const ScreenDump dump = session.WaitForDump(name);
    EXPECT_TRUE(OnMainScreen(dump));
  }
  EXPECT_TRUE(session.WaitForDump("asked-40").Shows("Programma 40"));
  const ScreenDump after = session.WaitForDump("after-all");
  session.Finish();
  EXPECT_EQ(after.Find(kProgramNumber).text, "   ");
  EXPECT_EQ(Trimmed(after.Find(kProgramName).text), "");
  for (int id = 101; id <= 110; ++id) EXPECT_EQ(after.Find(id).highlight, 0) << id;

  const TraceLines trace(session.sim().Trace());
  EXPECT_EQ(trace.Find(Command(13, 9, 11)), npos);
  EXPECT_EQ(trace.Find(Command(14, 9, 1)), npos);
  EXPECT_EQ(trace.Find(Command(9, 0, 0)), npos);
  const std::vector<unsigned char> save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  ASSERT_EQ(save.size(), 512u);
  EXPECT_EQ(save[0], 0);
  EXPECT_EQ(save[13], 0);
}

TEST(ProgramSelectionE2E, InHandOperationAStartedProgramOnlyClearsTheRequest) {
  ConsoleSession session;
  ProgramRecord program;
  program.name = "Tiende";
  WriteProgramFile(session, 9, program);
  // The screen takes the unit's hand operation over at its refresh, once a
  // second; the selection comes after that.
  session.Start("await go-select\nwait 1500\nAlt+1\nAlt+0\nLeft\nEnter\nawait go-shown\ndump started\nquit\n");
  WaitUntilLive(session);
  session.Control("hand on");
  session.Go("go-select");
  WaitForLines(session, "RX 32 01 00 00", 1);
  WaitForPolls(session);
  session.Go("go-shown");
  const ScreenDump started = session.WaitForDump("started");
  session.Finish();

  EXPECT_EQ(started.Find(kProgramNumber).text, "10.");
  EXPECT_EQ(Trimmed(started.Find(kProgramName).text), "Tiende");
  EXPECT_EQ(started.Find(kPageCaption).text, "Pagina 1 van 9");
  for (int id = 101; id <= 110; ++id) EXPECT_EQ(started.Find(id).highlight, id == 110 ? 2 : 0) << id;
  EXPECT_EQ(started.Find(kHandAutoButton).highlight, 2);

  // Already in hand: no switch; then the unit's request, answered without
  // machine data.
  const TraceLines trace(session.sim().Trace());
  const std::size_t hand = trace.Find("CONTROL hand on");
  ASSERT_NE(hand, npos);
  EXPECT_EQ(trace.Matching({"RX 31 0D 09", "RX 31 0E 09", "RX 31 09"}, hand),
            Lines({Command(14, 9, 1), Command(9, 0, 0), Command(13, 9, 1)}));
}

TEST(ProgramSelectionE2E, TheRunningProgramComesBackAtStartAndGoesToTheUnitWhenItAsks) {
  ConsoleSession session;
  ProgramRecord program;
  program.name = "Oud formaat";
  program.target_weight = 2345;
  program.format_version = 0x0300;  // before its own bucket count, belt speed and belt flag
  program.buffering = 0;
  WriteProgramFile(session, 13, program);
  session.WriteSaveFile("PRG_13.USR", true);
  const MachineSettings machine{.flash_only = true, .discharge_belts = true, .nominal_buckets = 6};
  session.WriteMachineConfig(machine);

  session.Start("await go-shown\ndump restored\nquit\n");
  WaitForLines(session, "RX 32 01 00 00", 1);
  WaitForLines(session, Command(13, 9, 1), 1);
  WaitForPolls(session);
  session.Go("go-shown");
  const ScreenDump restored = session.WaitForDump("restored");
  const auto run = session.Finish();
  EXPECT_NE(run.output.find(kStatisticsStop), npos) << run.output;

  EXPECT_EQ(restored.Find(kProgramNumber).text, "14.");
  EXPECT_EQ(Trimmed(restored.Find(kProgramName).text), "Oud formaat");
  EXPECT_EQ(restored.Find(kPageCaption).text, "Pagina 2 van 9");
  for (int id = 101; id <= 110; ++id) EXPECT_EQ(restored.Find(id).highlight, id == 104 ? 2 : 0) << id;
  EXPECT_EQ(Trimmed(restored.Find(kSetWeight).text), "2,345 kg");

  // The unit asked at once; no program was selected on the console this run.
  const TraceLines trace(session.sim().Trace());
  const std::size_t announced = trace.Find(Command(9, 0, 0));
  ASSERT_NE(announced, npos);
  EXPECT_EQ(trace.Find(Command(14, 9, 1)), npos);
  const std::size_t program_block = trace.Find("RX 32 01 00 00", announced);
  ASSERT_NE(program_block, npos);
  EXPECT_EQ(BlockData(trace[program_block]), ExpectedProgramBlock(program, machine));
  // No PRG_13.MC: the unit is told there are no machine data.
  const std::size_t none = trace.Find(Command(13, 9, 1), program_block);
  EXPECT_NE(none, npos);
  EXPECT_EQ(trace.Find(Command(15, 0, 0)), npos);
  EXPECT_LT(trace.Find("TX 32 03", program_block), none);
}

TEST(ProgramSelectionE2E, AProgramFileGoneOrShortIsStillShownButItsSelectionIsDropped) {
  struct Case {
    const char* what;
    std::size_t file_size;  // of PRG_14.USR; 0: no file
  };
  // A short file after an intact PRG_00.USR is not repaired at start-up;
  // it counts as no file, never as half a program.
  for (const Case& c : {Case{"missing", 0}, Case{"short", 50}}) {
    SCOPED_TRACE(c.what);
    ConsoleSession session;
    WriteProgramFile(session, 0, ProgramRecord{});
    if (c.file_size > 0) {
      ProgramRecord program;
      program.name = "Half";
      WriteProgramFile(session, 14, program);
      std::vector<unsigned char> bytes = test_support::ReadFileBytes(session.VxworkFile("PRG_14.USR"));
      bytes.resize(c.file_size);
      test_support::WriteFileBytes(session.VxworkFile("PRG_14.USR"), bytes);
    }
    session.WriteSaveFile("PRG_14.USR", true);
    // The first dump comes before the unit has answered anything: what it
    // shows is the start-up restore alone.
    session.Start("dump restored\nawait go-end\nquit\n");
    const ScreenDump restored = session.WaitForDump("restored");
    EXPECT_EQ(restored.Find(kProgramNumber).text, "15.");
    EXPECT_EQ(restored.Find(kPageCaption).text, "Pagina 2 van 9");
    EXPECT_EQ(Trimmed(restored.Find(kProgramName).text), "");  // no record, no name
    for (int id = 101; id <= 110; ++id) EXPECT_EQ(restored.Find(id).highlight, id == 105 ? 2 : 0) << id;

    // The unit asks for the program and hears that the console has none.
    WaitForLines(session, Command(13, 9, 1), 1);
    session.Go("go-end");
    session.Finish();
    EXPECT_TRUE(session.sim().TraceLines(Command(9, 0, 0)).empty());
    const std::vector<unsigned char> save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
    ASSERT_EQ(save.size(), 512u);
    EXPECT_EQ(save[13], 0);
    if (c.file_size > 0) {
      EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("PRG_14.USR")).size(), c.file_size);
    }
  }
}

TEST(ProgramSelectionE2E, PagesWrapAroundAndTheRunningProgramsButtonFollows) {
  ConsoleSession session;
  ProgramRecord program;
  program.name = "Veertien";
  WriteProgramFile(session, 13, program);
  session.WriteSaveFile("PRG_13.USR", true);
  // The first dump comes before the unit has answered anything: what it
  // shows is the start-up restore alone.
  session.Start(
      "dump page-2\nPgUp\ndump page-1\nPgUp\ndump page-9\nPgDn\ndump page-1-again\nPgDn\ndump page-2-again\n"
      "quit\n");
  struct Expected {
    const char* dump;
    const char* caption;
    int lit_button;  // 0: none
  };
  const Expected steps[] = {
      {"page-2", "Pagina 2 van 9", 104},       {"page-1", "Pagina 1 van 9", 0},
      {"page-9", "Pagina 9 van 9", 0},         {"page-1-again", "Pagina 1 van 9", 0},
      {"page-2-again", "Pagina 2 van 9", 104},
  };
  for (const Expected& step : steps) {
    SCOPED_TRACE(step.dump);
    const ScreenDump dump = session.WaitForDump(step.dump);
    EXPECT_EQ(dump.Find(kProgramNumber).text, "14.");
    EXPECT_EQ(Trimmed(dump.Find(kProgramName).text), "Veertien");
    EXPECT_EQ(dump.Find(kPageCaption).text, step.caption);
    for (int id = 101; id <= 110; ++id) EXPECT_EQ(dump.Find(id).highlight, id == step.lit_button ? 2 : 0) << id;
  }
  session.Finish();
}

TEST(ProgramSelectionE2E, HandAutoKeyFollowsTheUnitsStatus) {
  ConsoleSession session;
  session.Start(
      "await go-keys\nF2\nwait 1500\ndump hand\nF2\nwait 1500\ndump automatic\n"
      "await go-unit\nwait 1500\ndump unit-hand\nF2\nwait 1500\ndump automatic-again\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  EXPECT_EQ(session.WaitForDump("hand").Find(kHandAutoButton).highlight, 2);
  EXPECT_EQ(session.WaitForDump("automatic").Find(kHandAutoButton).highlight, 0);
  // The unit switches to hand by itself: the button follows, and F2 then
  // switches back to automatic.
  session.Control("hand on");
  session.Go("go-unit");
  EXPECT_EQ(session.WaitForDump("unit-hand").Find(kHandAutoButton).highlight, 2);
  EXPECT_EQ(session.WaitForDump("automatic-again").Find(kHandAutoButton).highlight, 0);
  session.Finish();

  const TraceLines trace(session.sim().Trace());
  EXPECT_EQ(trace.Matching({"RX 31 0D 09 0B", "RX 31 0E 09 0B"}),
            Lines({"RX 31 0D 09 0B 00 00 52", Command(14, 9, 11), Command(14, 9, 11)}));
}

// Two presses of F2 within one reply of the unit: the first switches to hand
// operation and the button shows it at once, purple until the unit's status
// says so; the second acts on what the button shows and switches back.
TEST(ProgramSelectionE2E, TwoQuickPressesOfHandAutoSwitchThereAndBack) {
  ConsoleSession session;
  session.Start("await go-keys\nF2\ndump asked\nF2\nwait 2000\ndump settled\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  const ScreenDump asked = session.WaitForDump("asked");
  EXPECT_EQ(asked.Find(kHandAutoButton).highlight, 2);
  const ScreenDump settled = session.WaitForDump("settled");
  EXPECT_EQ(settled.Find(kHandAutoButton).highlight, 0);
  EXPECT_EQ(settled.Find(kHandAutoButton).type, 0) << "confirmed by the unit: no longer purple";
  session.Finish();
  const TraceLines trace(session.sim().Trace());
  EXPECT_EQ(trace.Matching({"RX 31 0D 09 0B", "RX 31 0E 09 0B"}),
            Lines({"RX 31 0D 09 0B 00 00 52", Command(14, 9, 11)}));
}

// Someone switches the unit to another program at the machine: its set
// weight is no longer the program's. The main screen says so under the
// program, the state the plant gets says so, and the packs the unit makes
// now go into a run of their own, judged against the unit's set weight.
TEST(ProgramSelectionE2E, AProgramSwitchedAtTheUnitIsShownAndRecordedApart) {
  ConsoleSession session;
  WriteProgramFile(session, 4, ProgramRecord{});
  session.Start("await go-select\nAlt+0\nAlt+5\nLeft\nEnter\nawait go-switched\nwait 1500\ndump switched\n"
                "await go-end\nquit\n");
  WaitUntilLive(session);
  session.Go("go-select");
  WaitForLines(session, "RX 32 01 00 00", 1);
  WaitForPolls(session);
  session.Control("deliver A 1260");
  session.Control("program 3333");
  session.Control("deliver A 3340");
  session.Go("go-switched");
  const ScreenDump switched = session.WaitForDump("switched");
  EXPECT_EQ(Trimmed(switched.Find(kDeliveryNote).text), "Weegunit draait ander programma");
  EXPECT_EQ(switched.Find(kDeliveryNote).type, 9);
  EXPECT_EQ(Trimmed(switched.Find(kSetWeight).text), "3,333 kg");
  session.Go("go-end");
  session.Finish();

  std::string error;
  auto db = platform::SqlDatabase::Open(session.VxworkFile("production.db"), platform::SqlDatabase::Mode::ReadOnly,
                                        error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<std::string> runs;
  auto query = db->Prepare("SELECT program, name, nominal_g, (SELECT COUNT(*) FROM packs WHERE run_id = runs.id) "
                           "FROM runs ORDER BY id");
  while (query.Step() == platform::SqlStatement::StepResult::Row)
    runs.push_back(std::to_string(query.Int(0)) + " " + query.Text(1) + " " +
                                      std::to_string(query.Int(2)) + " " + std::to_string(query.Int(3)));
  EXPECT_EQ(runs, Lines({"4 Kaas 500g 1250 1", "-1 weegunit: ander programma 3333 1"}));
}

TEST(ProgramSelectionE2E, EmptyingAndResetKeysSendTheirActions) {
  ConsoleSession session;
  session.Start(
      "await go-keys\nF7\nwait 1500\ndump emptying\nF7\nwait 1500\ndump stopped\nF8\nwait 1000\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  EXPECT_EQ(session.WaitForDump("emptying").Find(kEmptyButton).highlight, 2);
  EXPECT_EQ(session.WaitForDump("stopped").Find(kEmptyButton).highlight, 0);
  session.Finish();

  const TraceLines trace(session.sim().Trace());
  EXPECT_EQ(trace.Matching({"RX 31 07", "RX 31 0E"}),
            Lines({Command(7, 2, 0), Command(7, 1, 0), "RX 31 07 05 00 00 00 3D", Command(14, 9, 4)}));
}

TEST(ProgramSelectionE2E, CountsPopUpWritesTheCountsThatFitLaneBFirst) {
  ConsoleSession session;
  session.Start(
      "await go-keys\n"
      "F4\ndump counts-first\ntype 123\nDown\ntype 70000\nF2\ndump refused\nEnter\ntype 00000\nF2\nwait 800\n"
      "F4\ndump counts-second\ntype 456\nDown\ntype 78\nF2\nwait 800\n"
      "F4\ntype 999\nF3\nwait 800\ndump closed\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  const ScreenDump first = session.WaitForDump("counts-first");
  EXPECT_TRUE(first.Shows("Aantallen instellen"));
  EXPECT_EQ(first.Find(304).text, "0");
  EXPECT_EQ(first.Find(304).highlight, 2);
  EXPECT_EQ(first.Find(305).text, "0");
  // 70000 does not fit the unit's word: refused, and the pop-up stays open
  // for another count.
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Invoer niet geldig"));
  EXPECT_TRUE(refused.Shows("Toegestaan: 0 .. 65535"));
  // The second time the pop-up shows the count the unit now has to make.
  const ScreenDump second = session.WaitForDump("counts-second");
  EXPECT_EQ(second.Find(304).text, "123");
  EXPECT_EQ(second.Find(305).text, "0");
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("closed")));
  session.Finish();

  // 70000 was never sent, the 0 typed in its place was; F3 sends nothing.
  const TraceLines trace(session.sim().Trace());
  ASSERT_EQ(Command(17, 1, 0, 123), "RX 31 11 01 00 00 7B BE");
  EXPECT_EQ(trace.Matching({"RX 31 11"}), Lines({Command(17, 2, 0, 0), Command(17, 1, 0, 123), Command(17, 2, 0, 78),
                                                 Command(17, 1, 0, 456)}));
}

TEST(ProgramSelectionE2E, ResetPopUpResetsTheLanesChosen) {
  ConsoleSession session;
  // Each choice is given time to go out before the next key.
  session.Start(
      "await go-keys\nF5\ndump reset\nF1\nLeft\nEnter\nwait 700\nF5\nF2\nwait 700\nF5\nF3\nwait 1200\n"
      "F5\nEsc\nF5\nF4\nwait 500\ndump closed\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  EXPECT_TRUE(session.WaitForDump("reset").Shows("Aantal verpakt nulstellen"));
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("closed")));
  session.Finish();

  // F1 lane A (8, once asked), F2 lane B (9), F3 both with B first; Esc and
  // F4 nothing.
  const TraceLines trace(session.sim().Trace());
  EXPECT_EQ(trace.Matching({"RX 31 07"}),
            Lines({Command(7, 8, 0), Command(7, 9, 0), Command(7, 9, 0), Command(7, 8, 0)}));
}

TEST(ProgramSelectionE2E, OptionsMenuOpensOnWijzigAndEscReturnsToTheLivePage) {
  ConsoleSession session;
  session.Start("await go-keys\nF6\nwait 500\ndump options\nEsc\nwait 1500\ndump back\nquit\n");
  WaitUntilLive(session);
  session.Go("go-keys");
  const ScreenDump options = session.WaitForDump("options");
  EXPECT_TRUE(options.Has(134));  // the weight field of the program form
  EXPECT_TRUE(options.Shows("Gewicht:"));
  EXPECT_FALSE(OnMainScreen(options));
  const ScreenDump back = session.WaitForDump("back");
  session.Finish();
  EXPECT_TRUE(OnMainScreen(back));
  EXPECT_EQ(back.Find(kPageCaption).text, "Pagina 1 van 9");

  const TraceLines trace(session.sim().Trace());
  const std::size_t live = trace.Find("RX 31 01 00");
  ASSERT_NE(live, npos);
  EXPECT_GT(trace.FindLast("RX 31 01 00"), trace.FindLast("RX 31 01 01"));
}

// Programs on the first, second and ninth page, each with a weight of its own.
ProgramRecord PageProgram(int file_number) {
  ProgramRecord program;
  program.name = "Kaas " + std::to_string(file_number + 1);
  program.target_weight = static_cast<uint16_t>(1001 + file_number);
  return program;
}

TEST(ProgramSelectionE2E, AfterPagingInWijzigTheMainScreenShowsAndStartsThatPage) {
  struct Case {
    const char* keys;  // on "Wijzig", which opens on the running program's page
    const char* caption;
    const char* first_button;
    const char* last_button;
    int lit_button;   // 0: none
    int started;      // file number Enter on the first button starts
  };
  const Case cases[] = {
      {"wait 1", "Pagina 1 van 9", "01  1,001 kg", "10", 105, 0},
      // Paging in the list, and paging with a program open in the form.
      {"PgDn", "Pagina 2 van 9", "11  1,011 kg", "20", 0, 10},
      {"Enter\nPgUp", "Pagina 9 van 9", "81  1,081 kg", "90", 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ConsoleSession session;
    ProgramRecord running;
    running.name = "Vijf";
    WriteProgramFile(session, 4, running);
    for (int file_number : {0, 10, 80}) WriteProgramFile(session, file_number, PageProgram(file_number));
    session.WriteSaveFile("PRG_04.USR", true);

    // Enter on the first button of the page shown, and "Ja".
    session.Start("await go-keys\nF6\n" + std::string(c.keys) +
                  "\nEsc\nwait 500\ndump back\nEnter\ndump asked\nLeft\nEnter\nawait go-end\nquit\n");
    WaitUntilLive(session);
    session.Go("go-keys");
    const ScreenDump back = session.WaitForDump("back");
    ASSERT_TRUE(OnMainScreen(back));
    EXPECT_EQ(back.Find(kPageCaption).text, c.caption);
    EXPECT_EQ(back.Find(101).text, c.first_button);
    EXPECT_EQ(back.Find(110).text, c.last_button);
    for (int id = 101; id <= 110; ++id) EXPECT_EQ(back.Find(id).highlight, id == c.lit_button ? 2 : 0) << id;

    char number[32];
    std::snprintf(number, sizeof number, "Programma %02d", c.started + 1);
    EXPECT_TRUE(session.WaitForDump("asked").Shows(number));
    // The unit asks for the program started and gets it (its block begins
    // with the target weight, which no other program here has).
    const ProgramRecord started = PageProgram(c.started);
    char block[32];
    std::snprintf(block, sizeof block, "RX 32 01 00 00 %02X %02X", started.target_weight >> 8,
                  started.target_weight & 0xFF);
    WaitForLines(session, block, 1);
    WaitForPolls(session);
    session.Go("go-end");
    session.Finish();

    const TraceLines trace(session.sim().Trace());
    EXPECT_EQ(BlockData(trace[trace.FindLast(block)]), ExpectedProgramBlock(started));
    char file[16];
    std::snprintf(file, sizeof file, "PRG_%02d.USR", c.started);
    const std::vector<unsigned char> save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
    ASSERT_EQ(save.size(), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(save.data())), file);
    EXPECT_EQ(save[13], 1);
  }
}

TEST(ProgramSelectionE2E, InfoWindowShowsTheConsolesVersionAndTheMachine) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.Start("F3\ndump info\nEsc\ndump back\nquit\n");
  const ScreenDump info = session.WaitForDump("info");
  EXPECT_TRUE(info.Shows("ZELO versie:"));
  EXPECT_EQ(info.Find(497).text, "05.07/3/16");
  EXPECT_EQ(info.Find(154).text, "5,000 kg");  // RefGew, with the Dutch separator
  EXPECT_EQ(info.Find(155).text, "10");        // Banen
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("back")));
  session.Finish();
}

TEST(ProgramSelectionE2E, MachineDataAreFetchedAfterMoreThanTwentyFivePacks) {
  struct Case {
    bool flash_only;
    std::size_t fetches;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.flash_only ? "FLASH Only on" : "FLASH Only off");
    ConsoleSession session;
    session.WriteMachineConfig(MachineSettings{.flash_only = c.flash_only});
    WriteProgramFile(session, 2, ProgramRecord{});
    session.WriteSaveFile("PRG_02.USR", true);
    session.Start("await go-end\nquit\n");
    WaitForLines(session, Command(13, 9, 1), 1);  // the program went, without machine data
    WaitUntilLive(session);

    session.Control("total 25");
    EXPECT_TRUE(session.sim().TraceLines("RX 31 10").empty()) << "25 packs are not more than 25";
    session.Control("total 26");
    WaitForPolls(session);
    session.Control("total 40");  // 14 more: not yet again
    WaitForPolls(session);
    session.Go("go-end");
    const auto run = session.Finish();
    EXPECT_NE(run.output.find(kStatisticsStop), npos) << run.output;

    const TraceLines trace(session.sim().Trace());
    EXPECT_EQ(trace.Matching({"RX 31 10"}).size(), c.fetches);
    const std::string mc = session.VxworkFile("PRG_02.MC");
    if (c.fetches == 0) {
      EXPECT_FALSE(test_support::FileExists(mc));
      continue;
    }
    const std::size_t asked = trace.Find("RX 31 10 00 00 00 00 41");
    ASSERT_NE(asked, npos);
    const std::size_t reply = trace.Find("TX ", asked);
    ASSERT_NE(reply, npos);
    const std::vector<uint8_t> sent = BlockData(trace[reply]);
    ASSERT_EQ(sent.size(), 128u);
    EXPECT_EQ(LineBytes(trace[reply])[1], 1);  // machine data, block type 1
    const std::vector<unsigned char> kept = test_support::ReadFileBytes(mc);
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.end()), sent);
  }
}

}  // namespace
}  // namespace e2e
