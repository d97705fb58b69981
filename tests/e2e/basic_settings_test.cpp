// The basic settings screen ("Basis", a tab of the options menu) against the
// simulated weighing unit: the six settings read from the unit's settings
// block, shown in kilograms or pounds, written back value by value and copied
// into the program files that exist; the ways out that write nothing; a
// unit that does not take a value; and a console killed while it replaces
// the program files.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audit_entries.h"
#include "bucket_screen_steps.h"
#include "console_runs.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"

namespace e2e {
namespace {

// The six fields, in the order the unit is written.
constexpr int kBucketCloseTime = 143;
constexpr int kProductWeight = 147;
constexpr int kProductFillTime = 148;
constexpr int kTimeWeight = 146;
constexpr int kAutoTareInterval = 145;
constexpr int kBufferCloseTime = 340;
constexpr int kProductWeightRange = 449;
constexpr int kTimeWeightRange = 450;
constexpr int kProgramName = 130;  // on the main screen

// "Basis" is the tab before "Backup", the last one, where Tab stops
// whichever tabs lie between.
const std::string kToBasicSettings = std::string(kToBackupTab) + "Shift+Tab\nwait 1500\n";

// The files of programs 1, 5 and 90.
constexpr std::array<int, 3> kProgramFiles = {0, 4, 89};

std::string ValueWrite(int item, int value) { return ReceivedCommand(17, item, 0, value); }


std::string ProgramFile(int file_number) {
  char name[16];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

// The unit's settings written by the screen: (item, value) in the order sent.
using Writes = std::vector<std::pair<int, int>>;

std::vector<std::string> WriteLines(const Writes& writes) {
  std::vector<std::string> lines;
  for (const auto& [item, value] : writes) lines.push_back(ValueWrite(item, value));
  return lines;
}

// Every value write the unit received, each once (a write goes out again on
// every poll turn until the console has seen it executed).
std::vector<std::string> ValueWritesReceived(ConsoleSession& session) {
  std::vector<std::string> writes;
  for (const std::string& line : CommandsReceived(session, {"RX 31 11"}))
    if (writes.empty() || writes.back() != line) writes.push_back(line);
  return writes;
}

// The console has gone past the write and what follows it (the unit's
// settings read again, and the copies into the programs), and polls again.
bool PastWrite(ConsoleSession& session, const std::string& write) {
  return PolledOnAfterWriteAndRead(session.sim().Trace(), write, 3);
}

std::vector<unsigned char> ReadProgram(const ConsoleSession& session, int file_number) {
  return test_support::ReadFileBytes(session.VxworkFile(ProgramFile(file_number)));
}

using Records = std::vector<std::vector<unsigned char>>;

// Programs 1, 5 and 90; their records as written.
Records WritePrograms(ConsoleSession& session) {
  Records records;
  for (int file_number : kProgramFiles) {
    session.WriteProgram(file_number, static_cast<uint16_t>(1000 + file_number), "Programma");
    records.push_back(ReadProgram(session, file_number));
  }
  return records;
}

void ExpectProgramsUnchanged(const ConsoleSession& session, const Records& before) {
  for (std::size_t i = 0; i < kProgramFiles.size(); ++i)
    EXPECT_EQ(ReadProgram(session, kProgramFiles[i]), before[i]) << ProgramFile(kProgramFiles[i]);
}

// A record with the six settings at offsets 59 to 69 (bucket close time,
// product weight, product fill time, time-weight, auto-tare interval, buffer
// close time), little-endian.
std::vector<unsigned char> WithSettings(std::vector<unsigned char> record, const std::array<uint16_t, 6>& settings) {
  for (std::size_t i = 0; i < settings.size(); ++i) {
    record.at(59 + 2 * i) = static_cast<unsigned char>(settings[i]);
    record.at(60 + 2 * i) = static_cast<unsigned char>(settings[i] >> 8);
  }
  return record;
}

// The six settings words of a record, to show which of them differ.
std::array<uint16_t, 6> SettingsOf(const std::vector<unsigned char>& record) {
  std::array<uint16_t, 6> settings{};
  if (record.size() < 71) return settings;
  for (std::size_t i = 0; i < settings.size(); ++i)
    settings[i] = static_cast<uint16_t>(record[59 + 2 * i] | (record[60 + 2 * i] << 8));
  return settings;
}

// The program files in the working directory, by name.
std::vector<std::string> ProgramFilesPresent(const ConsoleSession& session) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(session.VxworkFile("")))
    if (entry.path().filename().string().rfind("PRG_", 0) == 0) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Shown(const ScreenDump& dump, int id) { return Trimmed(dump.Find(id).text); }

// Block word 3 = 1250 shows as 1,25 s. F4 with nothing changed writes
// nothing, to the unit or the programs, and says so. "045" typed over 1,25
// makes 0,45 s: F4 writes that one value, copies the six into programs 1, 5
// and 90 (and creates no other program) and stays; F2 writes the next
// change and leaves; the unit keeps what was written, so the next opening
// shows it.
TEST(BasicSettingsE2E, TheUnitsSettingsAreShownWrittenBackAndCopiedIntoThePrograms) {
  ConsoleSession session;
  const Records before = WritePrograms(session);
  session.Start("await go\n" + kToBasicSettings +
                Script({"dump opened", "F4", "dump unchanged", "type 045", "F4", "await go-applied", "dump applied",
                        "await go-second", "Down", "type 120", "F2", "await go-left", "dump left"}) +
                kToBasicSettings + Script({"dump reopened", "quit"}));
  WaitUntilLive(session);
  session.Control("settings-word 3 1250");
  session.Go("go");

  const ScreenDump opened = session.WaitForDump("opened");
  ASSERT_TRUE(opened.Shows("Basisinstellingen (vast)"));
  const std::vector<std::pair<int, const char*>> shown = {
      {kBucketCloseTime, "1,25"}, {kProductWeight, "100"},  {kProductFillTime, "0,25"},
      {kTimeWeight, "300"},       {kAutoTareInterval, "20"}, {kBufferCloseTime, "1,50"},
      {kProductWeightRange, "g <0-500>"}, {kTimeWeightRange, "g <0-2000>"}};
  for (const auto& [id, text] : shown) EXPECT_EQ(Shown(opened, id), text) << "object " << id;
  EXPECT_EQ(opened.Find(kBucketCloseTime).highlight, 2);
  EXPECT_EQ(opened.Find(kProductWeight).highlight, 0);
  EXPECT_FALSE(opened.Shows("Instellingen worden gelezen"));

  const ScreenDump unchanged = session.WaitForDump("unchanged");
  EXPECT_TRUE(unchanged.Shows("Niets gewijzigd: niets geschreven"));
  EXPECT_TRUE(ValueWritesReceived(session).empty()) << session.sim().Trace();
  ExpectProgramsUnchanged(session, before);

  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return PastWrite(session, ValueWrite(3, 450)); }))
      << session.sim().Trace();
  session.Go("go-applied");
  const ScreenDump applied = session.WaitForDump("applied");
  EXPECT_TRUE(applied.Shows("Basisinstellingen (vast)")) << "F4 stays on the screen";
  EXPECT_TRUE(applied.Shows("Toegepast: gewijzigde waarden geschreven"));
  EXPECT_EQ(Shown(applied, kBucketCloseTime), "0,45");
  EXPECT_EQ(ValueWritesReceived(session), WriteLines({{3, 450}}));
  for (std::size_t i = 0; i < kProgramFiles.size(); ++i)
    EXPECT_EQ(ReadProgram(session, kProgramFiles[i]), WithSettings(before[i], {450, 100, 250, 300, 20, 1500}))
        << ProgramFile(kProgramFiles[i]);
  EXPECT_EQ(ProgramFilesPresent(session), (std::vector<std::string>{"PRG_00.USR", "PRG_04.USR", "PRG_89.USR"}));

  // "120" typed over the product weight's 100.
  session.Go("go-second");
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] {
    return ValueWritesReceived(session) == WriteLines({{3, 450}, {7, 120}}) && PastWrite(session, ValueWrite(7, 120));
  })) << session.sim().Trace();
  session.Go("go-left");
  EXPECT_TRUE(session.WaitForDump("left").Has(kProgramName)) << "F2 leaves for the main screen";
  EXPECT_EQ(ReadProgram(session, 4), WithSettings(before[1], {450, 120, 250, 300, 20, 1500}));

  const ScreenDump reopened = session.WaitForDump("reopened");
  EXPECT_EQ(Shown(reopened, kBucketCloseTime), "0,45");
  EXPECT_EQ(Shown(reopened, kProductWeight), "120");
  EXPECT_EQ(Shown(reopened, kAutoTareInterval), "20");
  session.Finish();
}

// On a pound machine the two weights are ounces with one decimal: 100 g
// shows 3.5, and 20.0 goes back as 567 g. A value outside a field's range is
// refused when the cursor leaves the field, and F4, which acts on the form,
// does not send it either. The time-weight, left alone, is not written: its
// 10.6 oz read back would be 301 g, not the unit's 300, and the programs get
// the unit's 300.
TEST(BasicSettingsE2E, WeightsAreOuncesOnAPoundMachine) {
  ConsoleSession session;
  MachineSettings machine;
  machine.pounds = true;
  session.WriteMachineConfig(machine);
  session.WriteProgram(0, 1000, "Programma");
  const std::vector<unsigned char> before = ReadProgram(session, 0);
  session.Start("await go\n" + kToBasicSettings +
                Script({"dump opened", "Down", "type 25", "Down", "dump refused", "Enter", "wait 300", "dump kept", "F4",
                        "dump not-sent", "Enter", "await go-typed", "type 20.0", "dump typed", "F4", "await go-quit",
                        "quit"}));
  WaitUntilLive(session);
  session.Go("go");

  const ScreenDump opened = session.WaitForDump("opened");
  EXPECT_EQ(Shown(opened, kProductWeight), "3.5");
  EXPECT_EQ(Shown(opened, kTimeWeight), "10.6");  // 300 g
  EXPECT_EQ(Shown(opened, kProductWeightRange), "oz <0-20.0>");
  EXPECT_EQ(Shown(opened, kTimeWeightRange), "oz <0-70.0>");
  EXPECT_EQ(Shown(opened, kBucketCloseTime), "0,80");

  // 25 ounces is more than the field's 20.
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Invoer niet geldig"));
  const ScreenDump kept = session.WaitForDump("kept");
  EXPECT_FALSE(kept.Shows("Invoer niet geldig"));
  EXPECT_EQ(Shown(kept, kProductWeight), "25,");
  EXPECT_EQ(kept.Find(kProductWeight).highlight, 2) << "the cursor stays in the refused field";
  EXPECT_TRUE(session.WaitForDump("not-sent").Shows("Invoer niet geldig"));
  WaitForPolls(session, 4);
  EXPECT_TRUE(ValueWritesReceived(session).empty()) << session.sim().Trace();
  EXPECT_EQ(ReadProgram(session, 0), before);

  session.Go("go-typed");
  EXPECT_EQ(Shown(session.WaitForDump("typed"), kProductWeight), "20,0");
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] {
    return ValueWritesReceived(session) == WriteLines({{7, 567}}) && PastWrite(session, ValueWrite(7, 567));
  })) << session.sim().Trace();
  EXPECT_EQ(ReadProgram(session, 0), WithSettings(before, {800, 567, 250, 300, 20, 1500}));
  session.Go("go-quit");
  session.Finish();
}

// Tab and Shift+Tab go to the neighbouring tabs, F3 and Esc leave the menu:
// none of them writes what was typed, to the unit or to the programs. F3
// ("Annuleren") says so itself; the others ask first, on "Nee", and leave
// only on "Ja".
TEST(BasicSettingsE2E, LeavingWithoutApplyingWritesNothing) {
  ConsoleSession session;
  const Records before = WritePrograms(session);
  std::string script = "await go\n";
  for (const char* key : {"Tab", "Shift+Tab", "F3", "Esc"}) {
    script += kToBasicSettings + Script({"type 045", key});
    if (std::string(key) != "F3") script += "dump asked-" + std::string(key) + "\nEnter\ndump stayed-" + key + "\n" + key + "\nLeft\nEnter\n";
    script += "wait 1500\n";
    // After Tab and Shift+Tab the menu is still open.
    if (std::string(key).find("Tab") != std::string::npos) script += "Esc\nwait 500\n";
    script += "dump main-after-" + std::string(key) + "\n";
  }
  session.Start(script + "quit\n");
  WaitUntilLive(session);
  session.Go("go");
  for (const char* key : {"Tab", "Shift+Tab", "F3", "Esc"}) {
    if (std::string(key) != "F3") {
      EXPECT_TRUE(session.WaitForDump(std::string("asked-") + key, 40000).Shows("Niet opgeslagen wijzigingen")) << key;
      const ScreenDump stayed = session.WaitForDump(std::string("stayed-") + key);
      EXPECT_TRUE(stayed.Shows("Basisinstellingen (vast)")) << key << ": Enter on \"Nee\" stays";
      EXPECT_EQ(Shown(stayed, kBucketCloseTime), "0,45") << key;
    }
    EXPECT_TRUE(session.WaitForDump(std::string("main-after-") + key, 40000).Has(kProgramName)) << key;
  }
  session.Finish();
  EXPECT_TRUE(session.sim().TraceLines("RX 31 11").empty()) << session.sim().Trace();
  // The screen did open each time: it read the settings block four times.
  EXPECT_GE(session.sim().TraceLines(ReceivedCommand(12, 0, 0)).size(), 4u);
  ExpectProgramsUnchanged(session, before);
}

// A unit that stops answering: the first changed setting is given up once
// the link has stayed down for the limit, the operator is told which one,
// neither the other settings nor the program files are written, and the
// audit trail names both settings that did not reach the unit.
TEST(BasicSettingsE2E, ASettingTheUnitDidNotTakeIsNamedAndEndsTheSequence) {
  ConsoleSession session;
  const Records before = WritePrograms(session);
  session.Start("await go\n" + kToBasicSettings +
                Script({"dump opened", "type 045", "Down", "type 120", "await go-silent", "F4",
                        // the link-down limit of 5 s runs out
                        "wait 9000", "dump box", "Enter", "wait 500",
                        "dump closed", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  ASSERT_TRUE(session.WaitForDump("opened").Shows("Basisinstellingen (vast)"));
  session.sim().Control("silent on");
  session.Go("go-silent");

  const ScreenDump box = session.WaitForDump("box", 30000);
  EXPECT_TRUE(box.Shows("Fout"));
  EXPECT_TRUE(box.Shows("Sluittijd weegbak"));
  EXPECT_TRUE(box.Shows("niet geschreven naar WEEGUNIT"));
  const ScreenDump closed = session.WaitForDump("closed");
  EXPECT_FALSE(closed.Shows("niet geschreven naar WEEGUNIT"));
  EXPECT_TRUE(closed.Shows("Basisinstellingen (vast)")) << "the screen stays after F4";
  EXPECT_TRUE(closed.Shows("Afgebroken: niet alle waarden geschreven"));
  session.Finish();
  // The first write never went out (the poll sends it only once the unit
  // answers), or went out unanswered; nothing after it was sent.
  EXPECT_TRUE(session.sim().TraceLines("RX 31 11 07").empty());
  ExpectProgramsUnchanged(session, before);

  std::vector<std::string> sent;
  for (const record::AuditEntry& entry : AuditEntries(session))
    if (entry.action == "basic settings sent") sent.push_back(entry.subject + " / " + std::to_string(entry.changes.size()));
  EXPECT_EQ(sent, std::vector<std::string>{"afgebroken, niet geschreven: Sluittijd weegbak, Gewicht 1 product / 0"});
}

// Ninety programs, and the console killed as soon as the first of them has
// its new record, while it goes on to the others: every program file is
// whole afterwards, with the old record or the new one, and no program
// appears that was not there.
TEST(BasicSettingsE2E, AConsoleKilledWhileCopyingLeavesEveryProgramWhole) {
  ConsoleSession session;
  Records before;
  Records after;
  for (int file_number = 0; file_number < 90; ++file_number) {
    session.WriteProgram(file_number, static_cast<uint16_t>(1000 + file_number), "Programma");
    before.push_back(ReadProgram(session, file_number));
    after.push_back(WithSettings(before.back(), {450, 100, 250, 300, 20, 1500}));
  }
  session.Start("await go\n" + kToBasicSettings + Script({"type 045", "F4", "wait 60000"}));
  WaitUntilLive(session);
  session.Go("go");
  ASSERT_TRUE(session.sim().WaitForTrace(ValueWrite(3, 450), 40000)) << session.sim().Trace();
  // Watched without a pause, so that the kill falls among the rewrites.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadProgram(session, 0) != after[0] && std::chrono::steady_clock::now() < deadline) {
  }
  session.Signal(SIGKILL);
  session.Finish();

  int rewritten = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::vector<unsigned char> now = ReadProgram(session, static_cast<int>(i));
    EXPECT_TRUE(now == before[i] || now == after[i]) << ProgramFile(static_cast<int>(i)) << ": " << now.size()
                                                     << " bytes of neither record";
    if (now == after[i]) ++rewritten;
  }
  EXPECT_GE(rewritten, 1);
  std::vector<std::string> programs;
  for (const std::string& name : ProgramFilesPresent(session))
    if (name.size() == 10 && name.substr(6) == ".USR") programs.push_back(name);
  EXPECT_EQ(programs.size(), 90u);
  RecordProperty("programs_rewritten_before_the_kill", rewritten);

  // The next start finishes the copy before anything else, says so, and the
  // audit trail has the copy begun and its end.
  session.Start("dump told\nEnter\nwait 500\ndump main\nquit\n");
  const ScreenDump told = session.WaitForDump("told", 30000);
  EXPECT_TRUE(told.Shows("Basisinstellingen: onderbroken kopie")) << "the operator is told";
  EXPECT_TRUE(session.WaitForDump("main").Has(kProgramName));
  session.Finish();
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(ReadProgram(session, static_cast<int>(i)), after[i]) << ProgramFile(static_cast<int>(i));
  EXPECT_FALSE(std::filesystem::exists(session.VxworkFile("BASIS.JNL")));
  std::vector<std::string> stored;
  for (const record::AuditEntry& entry : AuditEntries(session))
    if (entry.action == "basic settings stored") stored.push_back(entry.subject);
  EXPECT_EQ(stored.size(), 2u);
  if (stored.size() == 2) {
    EXPECT_NE(stored[1].find("afgemaakt bij het opstarten"), std::string::npos) << stored[1];
  }
}

// While "Basis" is open the unit's product weight goes from 100 to 150: the
// field, untouched, follows it. The operator types the auto-tare interval
// and F4: the unit gets that one value, and the programs get what the unit
// holds, 150 among it, not the 100 the screen opened with.
TEST(BasicSettingsE2E, AnUntouchedFieldFollowsTheUnitAndTheProgramsGetWhatTheUnitHolds) {
  for (const bool faulty : {false, true}) {
  SCOPED_TRACE(faulty ? "one reply in ten lost or spoiled" : "a clean line");
  ConsoleSession session(faulty ? std::vector<std::string>{"--production", "off", "--baud-pace", "--fault-rate", "0.1",
                                                           "--seed", "5"}
                                : std::vector<std::string>{"--production", "off", "--baud-pace"});
  const Records before = WritePrograms(session);
  session.Start("await go\n" + kToBasicSettings +
                Script({"until not ----", "dump opened", "await go-changed", "until 150", "dump followed", "Down", "Down", "Down", "Down",
                        "type 25", "F4", "await go-quit", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_EQ(Shown(session.WaitForDump("opened"), kProductWeight), "100");
  session.Control("settings-word 7 150");
  session.Go("go-changed");
  EXPECT_EQ(Shown(session.WaitForDump("followed", 30000), kProductWeight), "150");
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return PastWrite(session, ValueWrite(5, 25)); }))
      << session.sim().Trace();
  EXPECT_EQ(ValueWritesReceived(session), WriteLines({{5, 25}}));
  for (std::size_t i = 0; i < kProgramFiles.size(); ++i) {
    const std::vector<unsigned char> now = ReadProgram(session, kProgramFiles[i]);
    EXPECT_EQ(SettingsOf(now), (std::array<uint16_t, 6>{800, 150, 250, 300, 25, 1500})) << ProgramFile(kProgramFiles[i]);
    EXPECT_EQ(now, WithSettings(before[i], {800, 150, 250, 300, 25, 1500})) << ProgramFile(kProgramFiles[i]);
  }
  session.Go("go-quit");
  session.Finish();
  }
}

// A value typed in again as the field showed it is the operator's value:
// the unit changed it meanwhile (100 to 150), and F4 writes the 100 typed.
TEST(BasicSettingsE2E, AValueTypedAgainIsWritten) {
  ConsoleSession session;
  const Records before = WritePrograms(session);
  session.Start("await go\n" + kToBasicSettings +
                Script({"Down", "type 100", "await go-changed", "wait 3000", "dump typed", "F4", "await go-quit", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  ASSERT_TRUE(session.sim().WaitForTrace(ReceivedCommand(12, 0, 0), 20000));
  session.Control("settings-word 7 150");
  session.Go("go-changed");
  EXPECT_EQ(Shown(session.WaitForDump("typed", 30000), kProductWeight), "100") << "a typed value stays as typed";
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return PastWrite(session, ValueWrite(7, 100)); }))
      << session.sim().Trace();
  EXPECT_EQ(ValueWritesReceived(session), WriteLines({{7, 100}}));
  EXPECT_EQ(SettingsOf(ReadProgram(session, 4)), (std::array<uint16_t, 6>{800, 100, 250, 300, 20, 1500}));
  EXPECT_EQ(ReadProgram(session, 4), WithSettings(before[1], {800, 100, 250, 300, 20, 1500}));
  session.Go("go-quit");
  session.Finish();
}

}  // namespace
}  // namespace e2e
