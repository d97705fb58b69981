// Every form that writes, opened and saved without an edit, in Dutch, English
// and German, in kilograms and in pounds, with and without a mach.cfg: the
// form shows what the console holds with the language's separator, and the
// save leaves every file as it was (a mach.cfg that was missing holds the
// values the console ran with), sends the unit no value it does not already
// hold, and leaves no trace in the audit trail.
//
// One console run per language, unit and mach.cfg: the forms are visited one
// after another, each between two pauses in which the test looks at the
// files and the line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console_runs.h"
#include "console_session.h"
#include "platform/sqlite_database.h"
#include "record/audit_trail.h"
#include "service/config_file_images.h"

namespace e2e {
namespace {

using machine_config_test::ConfigImage;
namespace offset = machine_config_test;

// ------------------------------------------------------------ the settings

struct Language {
  const char* name;
  const char* test_name;
  const char* file;  // the message file the console starts with
  char separator;
  bool switched_on_tab;  // started in Dutch, then chosen on the "Taal" tab
};

const Language kLanguages[] = {
    {"nl", "nl", "ZELO_NL.MSG", ',', false},
    {"gb", "gb", "ZELO_GB.MSG", '.', false},
    {"d", "d", "ZELO_D.MSG", ',', false},
    {"nl then gb on the Taal tab", "nl_to_gb", "ZELO_NL.MSG", '.', true},
};

// One console run: its language, the unit of mach.cfg, and whether the file
// is there (without it the console runs in kilograms), and whether it is of
// the older version "04.16" (95 bytes, no LowLevel).
struct Visit {
  Language language;
  bool pounds = false;
  bool config_file = true;
  bool old_version = false;

  std::string Name() const {
    return std::string(language.name) + (pounds ? ", lb" : ", kg") +
           (config_file ? (old_version ? ", mach.cfg 04.16" : ", mach.cfg") : ", no mach.cfg");
  }
  std::string TestName() const {
    return std::string(language.test_name) + (pounds ? "_lb" : "_kg") +
           (config_file ? (old_version ? "_mach_cfg_0416" : "_mach_cfg") : "_no_mach_cfg");
  }
};

void PrintTo(const Visit& visit, std::ostream* out) { *out << visit.Name(); }

// A text written with the Dutch separator, in the visit's language.
std::string Shown(std::string text, const Visit& visit) {
  for (char& c : text)
    if (c == ',') c = visit.language.separator;
  return text;
}

// ---------------------------------------------------------- what it holds

// Values that no display shows exactly: times to the millisecond, weights
// to the gram, in mach.cfg and in the programs.
constexpr uint16_t kBouwjaar = 2011;
constexpr uint16_t kTeleDelayMs = 1234;
// What an older console left in a spare word: no copy of the word before.
constexpr uint16_t kForeignSpare = 0x1A2B;

void WriteMachineConfig(ConsoleSession& session, bool pounds, bool old_version) {
  session.WriteMachineConfig({.pounds = pounds});
  ConfigImage image;
  image.bytes = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  image.Word(offset::kBouwjaar, kBouwjaar).Word(offset::kVaanDelay, 105).Word(offset::kRefGew, 4999);
  image.Word(offset::kMinRB, 101).Word(offset::kMaxRB, 5199).Word(offset::kMinSol, 2501).Long(offset::kMaxSol, 59999);
  image.Word(offset::kTarraStep, 41).Word(offset::kKaartnul, 27).Word(offset::kGSpan, 7103).Word(offset::kVSpan, 3950);
  image.Word(offset::kGTarMax, 199).Word(offset::kNaloop, 4321).Word(offset::kTeleDelay, kTeleDelayMs);
  image.Word(offset::kSpareAfterTeleDelay, kForeignSpare).Word(offset::kIJkeenheid, 2).Word(offset::kLowLevel, 7);
  if (old_version) {
    for (std::size_t i = 0; i < 5; ++i) image.bytes[i] = static_cast<unsigned char>("04.16"[i]);
    image.bytes.resize(95);
  }
  test_support::WriteFileBytes(session.VxworkFile("mach.cfg"), image.bytes);
}

// mach.cfg as a save writes the values the console starts with.
std::vector<unsigned char> DefaultConfigFile() {
  ConfigImage image("05.07");
  image.Word(offset::kBanen, 10).Word(offset::kBNominaal, 5).Word(offset::kTarraStep, 40).Long(offset::kMaxSol, 60000);
  image.Word(offset::kBouwjaar, 2002).Word(offset::kVaanDelay, 100).Word(offset::kRefGew, 5000);
  image.Word(offset::kMinRB, 100).Word(offset::kMaxRB, 5200).Word(offset::kMinSol, 2500).Word(offset::kKaartnul, 25);
  image.Word(offset::kGSpan, 7100).Word(offset::kVSpan, 3955).Word(offset::kGTarMax, 200).Word(offset::kNaloop, 5000);
  image.Word(offset::kTeleDelay, 1200).Word(offset::kSpareAfterTeleDelay, 1200);
  image.Word(offset::kFlashOnly, 1).Word(offset::kBiDirect, 1);
  return image.bytes;
}

// The running program (file 4, program 5) and an old one beside it (file 5)
// from before the bucket count was kept, each with something in every word,
// and a byte after the name's twenty characters where the name's end would
// be. The old one has its tolerances the other way round ("Snelheids
// Tolerantie" above "Limiet Tolerantie"), as an older console let them be.
constexpr int kRunningProgram = 4;
constexpr int kOldProgram = 5;
constexpr uint16_t kTargetG = 12345;
constexpr uint16_t kOldSpeedToleranceG = 30;
constexpr uint16_t kOldLimitToleranceG = 20;

void WriteProgram(ConsoleSession& session, int file_number, uint16_t format_version) {
  std::vector<unsigned char> bytes(117, 0);
  auto put = [&bytes](std::size_t at, uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const bool old = file_number == kOldProgram;
  const std::pair<std::size_t, uint16_t> words[] = {
      {0, kTargetG}, {2, old ? kOldSpeedToleranceG : uint16_t{13}}, {4, old ? kOldLimitToleranceG : uint16_t{27}},
      {27, 505},   {29, 60},   {31, 1234},          {33, 111},
      {35, 222},     {37, 2005}, {39, 7},    {53, format_version},    {55, 2555},          {57, 0x0001},
      {59, 300},     {61, 480},  {63, 900},  {65, 15},    {67, 20},   {69, 350},           {71, 1},
      {73, 7},       {75, 40},
  };
  for (const auto& [at, value] : words) put(at, value);
  for (std::size_t at = 41; at < 53; at += 2) put(at, static_cast<uint16_t>(at));
  for (std::size_t at = 77; at < 117; ++at) bytes[at] = static_cast<unsigned char>(at);
  const std::string name = file_number == kRunningProgram ? "Lopend" : "Oud";
  for (std::size_t i = 0; i < name.size(); ++i) bytes[6 + i] = static_cast<unsigned char>(name[i]);
  bytes[26] = 0x5A;
  char file[16];
  std::snprintf(file, sizeof file, "PRG_%02d.USR", file_number);
  test_support::WriteFileBytes(session.VxworkFile(file), bytes);
}

// save.vxw: the running program restored and the language of the start,
// its file named in small letters (DOS names are the same in any case).
void WriteSaveFile(ConsoleSession& session, const Language& language) {
  session.WriteSaveFile("PRG_04.USR", true);
  std::vector<unsigned char> record = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  std::string file = language.file;
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < file.size(); ++i) record[20 + i] = static_cast<unsigned char>(file[i]);
  test_support::WriteFileBytes(session.VxworkFile("save.vxw"), record);
}

void InstallMessageFiles(ConsoleSession& session) {
  for (const char* name : {"ZELO_NL.MSG", "ZELO_GB.MSG", "ZELO_D.MSG"}) {
    const auto file = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + name);
    ASSERT_FALSE(file.empty()) << name;
    test_support::WriteFileBytes(session.VxworkFile(name), file);
  }
}

// From the main screen to the "Taal" tab, English chosen, the menu left.
constexpr const char* kSwitchToEnglish =
    "F6\nwait 600\nTab\nwait 600\nTab\nwait 600\nTab\nwait 600\nDown\nEnter\nF2\nwait 500\n";

// ------------------------------------------------------------ the forms

// What the unit holds of the values a save may write (command 17 or 18,
// index) -> value, taken before the save.
using UnitValues = std::map<std::pair<int, int>, int>;

// The machine words 0..45 as the unit reports them.
UnitValues MachineWordsHeld(ConsoleSession& session) {
  const std::size_t reports = session.sim().TraceLines("MACHINE-WORDS").size();
  session.sim().Control("machine-words");
  test_support::WaitUntil(10000, [&] { return session.sim().TraceLines("MACHINE-WORDS").size() > reports; });
  UnitValues values;
  const std::vector<std::string> lines = session.sim().TraceLines("MACHINE-WORDS");
  if (lines.empty()) return values;
  const std::string& line = lines.back();
  for (std::size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) {
    int index = 0;
    int value = 0;
    if (std::sscanf(line.c_str() + at + 1, "%d=%d", &index, &value) == 2) values[{18, index}] = value;
  }
  return values;
}

// One form of the table: how to open it and save it, what it must show, and
// what a save may leave behind. Rows run one after another in a console run,
// each from and back to the main screen.
struct FormRow {
  std::string name;
  std::string open_keys;   // from the main screen until the form is open
  std::string save_keys;   // the save, without an edit
  std::string close_keys;  // back to the main screen
  // Runs while the console waits before the form is opened.
  std::function<void(ConsoleSession&, const Visit&)> prepare = [](ConsoleSession&, const Visit&) {};
  // Checks of the form as opened.
  std::function<void(const ScreenDump&, const Visit&)> expect_shown = [](const ScreenDump&, const Visit&) {};
  // Files (under ZELO_ROOT) that a save may create, with what they must hold.
  std::function<std::map<std::string, std::vector<unsigned char>>(const Visit&)> created_files =
      [](const Visit&) { return std::map<std::string, std::vector<unsigned char>>{}; };
  // The values the unit holds, which a value write may send again: the
  // machine words (command 18) unless the row says more, as a row of a form
  // that writes counts or settings (command 17) does.
  std::function<UnitValues(ConsoleSession&)> held_by_unit = MachineWordsHeld;
};

constexpr const char* kOpenConfigPages = "F3\nwait 300\nF5\ntype trelok\nEnter\n";

void ExpectTexts(const ScreenDump& form, const Visit& visit, const std::vector<std::pair<int, std::string>>& texts) {
  for (const auto& [id, text] : texts) EXPECT_EQ(form.Find(id).text, Shown(text, visit)) << "object " << id;
}

// An edit field shows decimals only with the language's separator.
void ExpectSeparatorOfTheLanguage(const ScreenDump& form, const Visit& visit) {
  const char other = visit.language.separator == ',' ? '.' : ',';
  for (const ShownObject& object : form.objects) {
    if (object.type != 2) continue;
    EXPECT_EQ(object.text.find(other), std::string::npos) << "object " << object.id << ": " << object.text;
  }
}

FormRow ConfigPageRow(int page) {
  FormRow row;
  row.name = "Config (" + std::to_string(page + 1) + ")";
  row.open_keys = kOpenConfigPages;
  for (int k = 0; k < page; ++k) row.open_keys += "PgDn\n";
  row.save_keys = "F2\n";
  row.close_keys = "wait 300\nF2\nwait 300\n";  // the Info window
  // Without a file before the start, none before each visit either.
  row.prepare = [](ConsoleSession& session, const Visit& visit) {
    if (!visit.config_file) std::filesystem::remove(session.VxworkFile("mach.cfg"));
  };
  row.created_files = [](const Visit& visit) {
    std::map<std::string, std::vector<unsigned char>> files;
    if (!visit.config_file) files["vxwork/mach.cfg"] = DefaultConfigFile();
    return files;
  };
  row.expect_shown = [page](const ScreenDump& form, const Visit& visit) {
    ExpectSeparatorOfTheLanguage(form, visit);
    const bool file = visit.config_file;
    if (page == 0) {
      ExpectTexts(form, visit,
                  {{365, file ? std::to_string(kBouwjaar) : "2002"},
                   {361, "10"},
                   {367, !file ? "5,000" : visit.pounds ? "11,021" : "4,999"},
                   {364, !file ? "60,000" : visit.pounds ? "132,275" : "59,999"}});
    } else if (page == 1) {
      ExpectTexts(form, visit,
                  {{434, file ? "4,321" : "5,000"},
                   {435, file ? "1,234" : "1,200"},
                   {366, file ? "0,105" : "0,100"},
                   {417, file ? "3950" : "3955"},
                   {482, file ? "2" : "0"},
                   {496, !file || visit.old_version ? "0" : visit.pounds ? "15" : "7"}});
    } else {
      EXPECT_EQ(form.Find(445).flag, visit.pounds ? 1 : 0);  // Lbs
      EXPECT_EQ(form.Find(407).flag, 1);                     // FLASH Only
      EXPECT_EQ(form.Find(441).flag, 1);                     // Bi-direct
    }
  };
  return row;
}

std::vector<FormRow> Rows() {
  std::vector<FormRow> rows;

  FormRow running;
  running.name = "program edit, the running program";
  running.open_keys = "F6\nwait 600\nEnter\n";  // the list opens on the running program
  running.save_keys = "F2\n";
  running.close_keys = "wait 500\n";
  running.expect_shown = [](const ScreenDump& form, const Visit& visit) {
    ExpectSeparatorOfTheLanguage(form, visit);
    ExpectTexts(form, visit,
                {{130, "Lopend"},
                 {134, visit.pounds ? "27,216" : "12,345"},
                 {135, visit.pounds ? "0,5" : "13"},
                 {137, "0,50"},
                 {139, "01,23"},
                 {336, "02,00"},
                 {144, visit.pounds ? "05,6" : "2,5"},
                 {485, "7"}});
  };
  rows.push_back(running);

  FormRow old = running;
  old.name = "program edit, a program of format 03.00";
  old.open_keys = "F6\nwait 600\nDown\nEnter\n";
  old.expect_shown = [](const ScreenDump& form, const Visit& visit) {
    ExpectSeparatorOfTheLanguage(form, visit);
    ExpectTexts(form, visit, {{130, "Oud"}, {485, "5"}});  // the machine's B Nominaal
    if (!visit.pounds) ExpectTexts(form, visit, {{135, "30"}, {136, "20"}});
  };
  rows.push_back(old);

  // The "Taal" tab with the language in use pressed: F2 applies it again.
  FormRow language;
  language.name = "Taal, the language in use";
  language.open_keys = "F6\nwait 600\nTab\nwait 600\nTab\nwait 600\nTab\nwait 600\n";
  language.save_keys = "F2\n";
  language.close_keys = "wait 500\n";
  language.held_by_unit = [](ConsoleSession&) { return UnitValues{}; };
  rows.push_back(language);

  FormRow production;
  production.name = "Productie, the nominal quantity";
  production.open_keys = std::string(kToBackupTab) + "Tab\nwait 1000\n";
  production.save_keys = "F2\n";
  production.close_keys = "wait 500\n";
  production.expect_shown = [](const ScreenDump& form, const Visit&) {
    EXPECT_EQ(form.Find(723).text, std::to_string(kTargetG));
  };
  rows.push_back(production);

  // "Basis": the unit's settings block as the simulated unit holds it, read
  // on opening (the fields show "----" until it is in). Nothing is written,
  // not even a value the unit holds: the operator changed none.
  FormRow basic;
  basic.name = "Basis, the unit's settings";
  basic.open_keys = std::string(kToBackupTab) + "Shift+Tab\nuntil not ----\n";
  basic.save_keys = "F4\n";
  basic.close_keys = "Esc\nwait 500\n";
  basic.expect_shown = [](const ScreenDump& form, const Visit& visit) {
    ExpectTexts(form, visit,
                {{143, "0,80"},
                 {147, visit.pounds ? "3.5" : "100"},
                 {148, "0,25"},
                 {146, visit.pounds ? "10.6" : "300"},
                 {145, "20"},
                 {340, "1,50"}});
  };
  basic.held_by_unit = [](ConsoleSession&) { return UnitValues{}; };
  rows.push_back(basic);

  // The counts pop-up over the main screen: the unit's counts to pack.
  FormRow counts;
  counts.name = "counts pop-up";
  counts.open_keys = "F4\nuntil not -----\n";
  counts.save_keys = "F2\n";
  counts.close_keys = "wait 500\n";
  counts.expect_shown = [](const ScreenDump& form, const Visit& visit) {
    ExpectTexts(form, visit, {{304, "0"}, {305, "0"}});
  };
  counts.held_by_unit = [](ConsoleSession&) { return UnitValues{}; };
  rows.push_back(counts);

  for (int page = 0; page < 3; ++page) rows.push_back(ConfigPageRow(page));
  return rows;
}

// ------------------------------------------------------------ the checks

using Files = std::map<std::string, std::vector<unsigned char>>;

// Every file under drive C but the production database, which the record
// writes on its own once a second (its audit trail is looked at apart).
Files FilesUnder(const std::string& root) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (name.rfind("vxwork/production.db", 0) == 0) continue;
    files[name] = test_support::ReadFileBytes(entry.path().string());
  }
  return files;
}

void ExpectFilesKept(const Files& before, const Files& after, const Files& created) {
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old != before.end()) {
      EXPECT_TRUE(old->second == bytes) << name << " changed";
      continue;
    }
    const auto expected = created.find(name);
    if (expected == created.end()) {
      ADD_FAILURE() << name << " was created";
    } else {
      EXPECT_TRUE(expected->second == bytes) << name << " does not hold the values the console used";
    }
  }
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) != 0) << name << " was removed";
}

// The frames the console sent: polls, and value writes (commands 17 and 18)
// only of values the unit holds.
void ExpectNothingNewSent(const std::vector<std::string>& frames, const UnitValues& held) {
  for (const std::string& frame : frames) {
    // Polls, and reads of the settings block ("Basis" follows the unit).
    if (frame.rfind("RX 31 01 ", 0) == 0 || frame.rfind("RX 31 0C ", 0) == 0) continue;
    unsigned command = 0;
    unsigned index = 0;
    unsigned high = 0;
    unsigned low = 0;
    if (std::sscanf(frame.c_str(), "RX 31 %x %x %*x %x %x", &command, &index, &high, &low) == 4 &&
        (command == 17 || command == 18)) {
      const auto value = held.find({static_cast<int>(command), static_cast<int>(index)});
      EXPECT_TRUE(value != held.end() && value->second == static_cast<int>(high * 256 + low))
          << "a value the unit does not hold: " << frame;
      continue;
    }
    ADD_FAILURE() << "sent: " << frame;
  }
}

// The console has polled a few times since: whatever the save sent is on the
// line by now.
void WaitForPolls(ConsoleSession& session) {
  const std::size_t polls = session.sim().TraceLines("RX 31 01 ").size();
  EXPECT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines("RX 31 01 ").size() >= polls + 3; }));
}

// Actions the runs themselves leave in the audit trail.
const std::set<std::string> kActionsOfTheSetUp = {"language changed"};

void ExpectNoChangeInTheAuditTrail(ConsoleSession& session) {
  std::string error;
  auto db = platform::SqlDatabase::Open(session.VxworkFile("production.db"), platform::SqlDatabase::Mode::ReadOnly,
                                        error);
  ASSERT_NE(db, nullptr) << error;
  record::AuditTrail trail(*db);
  for (const record::AuditEntry& entry : trail.Entries()) {
    if (kActionsOfTheSetUp.count(entry.action) != 0) continue;
    std::string changes;
    for (const auto& change : entry.changes) changes += " " + change.field + ":" + change.old_value + ">" + change.new_value;
    ADD_FAILURE() << "audit trail: " << entry.action << " " << entry.subject << changes;
  }
}

std::string Step(const std::string& word, std::size_t row) { return word + "-" + std::to_string(row); }

// One console run through every row.
void VisitTheForms(ConsoleSession& session, const Visit& visit, const std::vector<FormRow>& rows) {
  SCOPED_TRACE(visit.Name());
  InstallMessageFiles(session);
  if (visit.config_file) WriteMachineConfig(session, visit.pounds, visit.old_version);
  WriteProgram(session, kRunningProgram, 0x0507);
  WriteProgram(session, kOldProgram, 0x0300);
  WriteSaveFile(session, visit.language);

  std::string script = "await live\n";
  if (visit.language.switched_on_tab) script += kSwitchToEnglish;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    script += "await " + Step("ready", r) + "\n" + rows[r].open_keys + "dump " + Step("open", r) + "\n" + "await " +
              Step("save", r) + "\n" + rows[r].save_keys + "dump " + Step("saved", r) + "\n" + rows[r].close_keys;
  }
  script += "await end\nquit\n";
  session.Start(script);
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00", 15000)) << session.sim().Trace();
  session.Go("live");

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const FormRow& row = rows[r];
    SCOPED_TRACE(row.name);
    row.prepare(session, visit);
    session.Go(Step("ready", r));
    row.expect_shown(session.WaitForDump(Step("open", r), 30000), visit);
    const Files before = FilesUnder(session.RootFile(""));
    const UnitValues held = row.held_by_unit(session);
    const std::size_t sent_before = session.sim().TraceLines("RX ").size();
    session.Go(Step("save", r));
    session.WaitForDump(Step("saved", r));
    WaitForPolls(session);
    ExpectFilesKept(before, FilesUnder(session.RootFile("")), row.created_files(visit));
    const std::vector<std::string> sent = session.sim().TraceLines("RX ");
    ExpectNothingNewSent(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(sent_before), sent.end()),
                         held);
  }
  session.Go("end");
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
  ExpectNoChangeInTheAuditTrail(session);
}

std::vector<Visit> AllVisits() {
  std::vector<Visit> visits;
  for (const Language& language : kLanguages) {
    visits.push_back({language, false, true});
    visits.push_back({language, true, true});
    visits.push_back({language, false, false});
  }
  visits.push_back({kLanguages[0], false, true, true});
  return visits;
}

class UnchangedSave : public testing::TestWithParam<Visit> {};

TEST_P(UnchangedSave, ChangesNothing) {
  ConsoleSession session;
  VisitTheForms(session, GetParam(), Rows());
}

INSTANTIATE_TEST_SUITE_P(Forms, UnchangedSave, testing::ValuesIn(AllVisits()),
                         [](const testing::TestParamInfo<Visit>& info) { return info.param.TestName(); });

// A line that loses and spoils one answer in ten: still nothing changes.
TEST(UnchangedSaveE2E, OnANoisyLine) {
  ConsoleSession session({"--production", "off", "--baud-pace", "--fault-rate", "0.1", "--seed", "11"});
  VisitTheForms(session, {kLanguages[0], true, true}, Rows());
  EXPECT_GT(session.sim().TraceLines("FAULT").size(), 5u);
}

}  // namespace
}  // namespace e2e
