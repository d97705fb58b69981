// The program edit screen ("Wijzig", the first tab of the options menu, F6 on
// the main screen) driven through its keys: programs created, stored,
// reopened and deleted in their PRG_nn.USR files, the kilogram, accumulation
// and pound forms, the field checks, paging, and what a save of the running
// program tells the weighing unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console_runs.h"
#include "console_session.h"

namespace e2e {
namespace {

// Objects of the form.
constexpr int kButtonText = 130;
constexpr int kPageCaption = 132;
constexpr int kAccumulation = 461;
constexpr int kSign = 353;
constexpr int kTarget = 134;
constexpr int kSpeedTolerance = 135;
constexpr int kLimitTolerance = 136;
constexpr int kBucketDischarge = 137;
constexpr int kBeltSpeed = 138;
constexpr int kVibratorRunOn = 139;
constexpr int kBufferDischarge = 336;
constexpr int kMaxBucketWeight = 144;
constexpr int kNominalBuckets = 485;
constexpr int kWeightUnit = 306;
constexpr int kBuffering = 444;
constexpr int kFirstProgramButton = 101;
constexpr int kHandAutoButton = 202;  // on the main screen

// The frames of QueueSet(9, 11) and QueueClear(9, 1) as the unit receives them.
constexpr const char* kHandOnFrame = "RX 31 0D 09 0B 00 00 52";
constexpr const char* kProgramRequestFrame = "RX 31 0E 09 01 00 00 49";

std::string Script(std::initializer_list<std::string> steps) {
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  return text;
}

std::string ProgramFile(int file_number) {
  char name[16];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

// A label keeps the length of a longer text it replaced, in blanks.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

uint16_t WordAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

void PutWord(std::vector<unsigned char>& bytes, std::size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<unsigned char>(value);
  bytes.at(offset + 1) = static_cast<unsigned char>(value >> 8);
}

std::vector<unsigned char> ReadProgram(const ConsoleSession& session, int file_number) {
  return test_support::ReadFileBytes(session.VxworkFile(ProgramFile(file_number)));
}

// Changes words of a program file that WriteProgram wrote.
void PatchProgram(const ConsoleSession& session, int file_number,
                  std::initializer_list<std::pair<std::size_t, uint16_t>> words) {
  std::vector<unsigned char> bytes = ReadProgram(session, file_number);
  for (const auto& [offset, value] : words) PutWord(bytes, offset, value);
  test_support::WriteFileBytes(session.VxworkFile(ProgramFile(file_number)), bytes);
}

// One field of a new program: the keys typed into it and what it shows then.
struct Entry {
  int id;
  const char* keys;
  const char* shown;
};

// The fields after the weight, typed in order from "Snelheids Tolerantie"
// on, each left with Enter; the cursor ends on "Bufferen".
const std::vector<Entry> kFormAfterWeight = {
    {kSpeedTolerance, "10", "10"},   {kLimitTolerance, "20", "20"},     {kBucketDischarge, "050", "0,50"},
    {kBeltSpeed, "60", "60"},        {kVibratorRunOn, "0150", "01,50"}, {kBufferDischarge, "0200", "02,00"},
    {kMaxBucketWeight, "25", "2,5"}, {kNominalBuckets, "5", "5"},
};

std::string TypeEntries(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) text += std::string("type ") + entry.keys + "\nEnter\n";
  return text;
}

void ExpectFormShows(const ScreenDump& form, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) EXPECT_EQ(form.Find(entry.id).text, entry.shown) << "object " << entry.id;
}

TEST(ProgramEditE2E, AProgramIsCreatedInAnEmptySlotReopenedAndDeleted) {
  ConsoleSession session;
  // Enter and Down both check a field and go on to the next.
  session.Start("F6\nEnter\ntype Suiker\nDown\nEnter\nSpace\nDown\ntype 12345\nEnter\n" +
                TypeEntries(kFormAfterWeight) +
                Script({"F4", "dump saved", "await go-reopen", "Enter", "dump reopened", "F3",
                        // Esc and "Nee" (where the question starts) keep the file,
                        // "Ja" deletes it.
                        "F5", "dump asked", "Esc", "dump kept-esc", "F5", "Enter", "dump kept-no", "F5", "Left", "Enter",
                        "dump deleted", "quit"}));

  const ScreenDump saved = session.WaitForDump("saved");
  EXPECT_EQ(saved.Find(kFirstProgramButton).text, "01 12,345 kg");
  EXPECT_EQ(saved.Find(kFirstProgramButton).highlight, 0);  // back in the list
  EXPECT_EQ(saved.Find(kButtonText).highlight, 0);
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  ASSERT_EQ(bytes.size(), 117u);
  EXPECT_EQ(WordAt(bytes, 0), 12345);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 6)), "Suiker");
  const struct {
    std::size_t offset;
    uint16_t value;
  } stored[] = {{2, 10}, {4, 20}, {27, 500}, {29, 60}, {31, 1500}, {37, 2000}, {55, 2500}, {57, 0x0001}, {73, 5}};
  for (const auto& word : stored) EXPECT_EQ(WordAt(bytes, word.offset), word.value) << "offset " << word.offset;
  session.Go("go-reopen");

  const ScreenDump reopened = session.WaitForDump("reopened");
  EXPECT_EQ(reopened.Find(kButtonText).text, "Suiker");
  EXPECT_EQ(reopened.Find(kButtonText).highlight, 2);
  EXPECT_EQ(reopened.Find(kFirstProgramButton).highlight, 2);
  EXPECT_EQ(reopened.Find(kTarget).text, "12,345");
  EXPECT_EQ(reopened.Find(kAccumulation).flag, 0);
  EXPECT_EQ(reopened.Find(kSign).flag, 1);
  ExpectFormShows(reopened, kFormAfterWeight);

  const ScreenDump asked = session.WaitForDump("asked");
  for (const char* line : {"Let op", "Programma 01", "Suiker", "wissen?", "Ja", "Nee"})
    EXPECT_TRUE(asked.Shows(line)) << line;

  for (const char* kept : {"kept-esc", "kept-no"}) {
    EXPECT_EQ(session.WaitForDump(kept).Find(kFirstProgramButton).text, "01 12,345 kg") << kept;
  }
  const ScreenDump deleted = session.WaitForDump("deleted");
  EXPECT_EQ(deleted.Find(kFirstProgramButton).text, "01");
  EXPECT_FALSE(test_support::FileExists(session.VxworkFile(ProgramFile(0))));
  session.Finish();
}

// A save writes what the operator changed and keeps every other word of the
// file, the ones the form does not show included; the record is then one of
// the current format.
TEST(ProgramEditE2E, ASaveKeepsWhatTheOperatorDidNotChange) {
  ConsoleSession session;
  // An older file with something in every word the form does not show, and
  // times the form shows only to the hundredth of a second.
  session.WriteProgram(2, 12345, "Bonen", 0, 0x0411);
  PatchProgram(session, 2, {{27, 505}, {31, 1234}, {33, 111}, {35, 222}});
  std::vector<unsigned char> old = ReadProgram(session, 2);
  for (std::size_t i = 39; i < 53; ++i) old[i] = 0xAB;
  for (std::size_t i = 59; i < 71; ++i) old[i] = 0xCD;
  for (std::size_t i = 77; i < 117; ++i) old[i] = 0xEF;
  test_support::WriteFileBytes(session.VxworkFile(ProgramFile(2)), old);

  // X typed over the first letter of the name.
  session.Start(Script({"F6", "Down", "Down", "Enter", "dump opened", "type X", "F4", "dump stored", "quit"}));
  const ScreenDump opened = session.WaitForDump("opened");
  EXPECT_EQ(opened.Find(kTarget).text, "12,345");
  EXPECT_EQ(opened.Find(kBucketDischarge).text, "0,50");
  EXPECT_EQ(opened.Find(kVibratorRunOn).text, "01,23");
  session.WaitForDump("stored");
  const std::vector<unsigned char> bytes = ReadProgram(session, 2);
  ASSERT_EQ(bytes.size(), 117u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 6)), "Xonen");
  EXPECT_EQ(bytes[53], 0x07);  // 0x0507, little-endian
  EXPECT_EQ(bytes[54], 0x05);
  std::vector<unsigned char> expected = old;
  for (std::size_t i = 0; i < 21; ++i) expected[6 + i] = bytes[6 + i];
  expected[53] = 0x07;
  expected[54] = 0x05;
  EXPECT_EQ(bytes, expected);
  session.Finish();
}

TEST(ProgramEditE2E, AccumulationTakesTheWeightInWholeKilograms) {
  ConsoleSession session;
  // The switch on "Optelgeheugen" takes the cursor to the weight field,
  // which now refuses more than 1500 kg.
  session.Start(
      "F6\nEnter\ntype Rijst\nEnter\nSpace\ndump switched\ntype 1501\nEnter\ndump too-heavy\nEnter\n"
      "dump refused\ntype 1500\nEnter\n" +
      TypeEntries(kFormAfterWeight) + Script({"F4", "Enter", "dump reopened", "quit"}));

  const ScreenDump switched = session.WaitForDump("switched");
  EXPECT_EQ(switched.Find(kAccumulation).flag, 1);
  EXPECT_EQ(switched.Find(kTarget).highlight, 2);
  EXPECT_EQ(switched.Find(kAccumulation).highlight, 0);
  EXPECT_EQ(Trimmed(switched.Find(kWeightUnit).text), "kg <1-1500>");

  EXPECT_TRUE(session.WaitForDump("too-heavy").Shows("Invoer niet geldig"));
  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_EQ(refused.Find(kTarget).highlight, 2);
  EXPECT_EQ(refused.Find(kTarget).text, "1501");

  const ScreenDump reopened = session.WaitForDump("reopened");
  EXPECT_EQ(reopened.Find(kTarget).text, "1500");
  EXPECT_EQ(reopened.Find(kAccumulation).flag, 1);
  EXPECT_EQ(reopened.Find(kFirstProgramButton).text, "01 1500 kg");
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  EXPECT_EQ(WordAt(bytes, 0), 48000);
  EXPECT_EQ(WordAt(bytes, 57), 0x0002);
  session.Finish();
}

TEST(ProgramEditE2E, TheWeightFieldFollowsOptelgeheugenAndOnlyTypingFlipsIt) {
  struct Case {
    const char* keys;  // with the cursor on "Optelgeheugen" of program 01
    int flag;
    const char* weight_unit;
    int selected;
  };
  const Case cases[] = {
      // The space and any other character flip the switch, and the cursor
      // goes on to the weight, now in whole kilograms.
      {"Space", 1, "kg <1-1500>", kTarget},
      {"type x", 1, "kg <1-1500>", kTarget},
      // Keys that do not type leave it alone, F11 and F12 as much as the
      // function keys without a meaning here.
      {"F11\nF12\nF7\nF10\nHome\nInsert\ncode 1", 0, "kg <2,5-60,0>", kAccumulation},
      // Opening program 02 by number leaves the switch as it was; an empty
      // slot keeps the form's switches.
      {"Alt+0\nAlt+2", 0, "kg <2,5-60,0>", kButtonText},
      // A single Alt+digit opens nothing and types nothing.
      {"Alt+3\naltup", 0, "kg <2,5-60,0>", kAccumulation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ConsoleSession session;
    session.WriteProgram(0, 12345, "Gewoon");
    session.Start(Script({"F6", "Enter", "Enter", c.keys, "dump after", "quit"}));
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_EQ(after.Find(kAccumulation).flag, c.flag);
    EXPECT_EQ(Trimmed(after.Find(kWeightUnit).text), c.weight_unit);
    EXPECT_EQ(after.Find(c.selected).highlight, 2);
    session.Finish();
  }
}

TEST(ProgramEditE2E, KeysThatDoNotTypeLeaveTheTextAndTheCursorOfAField) {
  ConsoleSession session;
  session.WriteProgram(0, 12345, "Gewoon");
  // Typed over the name from its first character: "Ab", the keys, then "c".
  session.Start(Script({"F6", "Enter", "type Ab", "F11", "F12", "F8", "F9", "End", "code 1", "type c", "dump typed",
                        "F4", "dump stored", "quit"}));
  const ScreenDump typed = session.WaitForDump("typed");
  EXPECT_EQ(typed.Find(kButtonText).text, "Abcoon");
  EXPECT_EQ(typed.Find(kButtonText).highlight, 2);
  EXPECT_EQ(typed.Find(kAccumulation).flag, 0);
  EXPECT_EQ(typed.Find(kSign).flag, 0);
  session.WaitForDump("stored");
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  ASSERT_EQ(bytes.size(), 117u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 6)), "Abcoon");
  EXPECT_EQ(WordAt(bytes, 57), 0x0000);
  session.Finish();
}

TEST(ProgramEditE2E, InPoundModeTheFormShowsPoundsAndOunces) {
  ConsoleSession session;
  session.WriteMachineConfig({.min_sol_g = 500, .pounds = true});
  session.WriteProgram(0, 1000, "Pond");
  // 0,9 oz typed into "Limiet Tolerantie", five fields down.
  session.Start(Script({"F6", "Enter", "dump opened", "Enter", "Enter", "Enter", "Enter", "Enter", "type 09", "F4",
                        "dump stored", "quit"}));

  const ScreenDump opened = session.WaitForDump("opened");
  EXPECT_EQ(opened.Find(kTarget).text, "02,204");  // 1000 g x 2.20462234
  // 1,1 lb would save as 499 g: the hint starts at the first tenth that
  // saves inside MinSol.
  EXPECT_EQ(Trimmed(opened.Find(kWeightUnit).text), "lb <1,2-132,2>");
  EXPECT_EQ(opened.Find(kSpeedTolerance).text, "0,4");  // ounces, one decimal
  EXPECT_EQ(opened.Find(kLimitTolerance).text, "0,7");
  EXPECT_EQ(opened.Find(kMaxBucketWeight).text, "05,5");
  EXPECT_EQ(opened.Find(kFirstProgramButton).text, "01   2,204 lb");

  session.WaitForDump("stored");
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  // The ounces typed, to the nearest gram: 0.9 x 1000 / 2.20462234 / 16 + 0.5.
  EXPECT_EQ(WordAt(bytes, 4), 26);
  // Tenths of an ounce and of a pound are coarser than grams: what was not
  // typed over keeps its grams.
  EXPECT_EQ(WordAt(bytes, 0), 1000);
  EXPECT_EQ(WordAt(bytes, 2), 10);
  EXPECT_EQ(WordAt(bytes, 55), 2500);
  session.Finish();
}

TEST(ProgramEditE2E, SpeedToleranceNeverExceedsLimitTolerance) {
  ConsoleSession session;
  session.WriteProgram(0, 12345, "Erwten");
  PatchProgram(session, 0, {{4, 30}});
  // From "Knoptekst" four fields on to "Snelheids Tolerantie".
  session.Start(Script({"F6", "Enter", "Enter", "Enter", "Enter", "Enter", "type 40", "Enter", "dump raised", "type 25",
                        "Up", "dump lowered", "quit"}));

  const ScreenDump raised = session.WaitForDump("raised");
  EXPECT_EQ(raised.Find(kSpeedTolerance).text, "40");
  EXPECT_EQ(raised.Find(kLimitTolerance).text, "40");
  EXPECT_EQ(raised.Find(kLimitTolerance).highlight, 2);

  // Leaving "Limiet Tolerantie" below the speed tolerance pulls that down.
  const ScreenDump lowered = session.WaitForDump("lowered");
  EXPECT_EQ(lowered.Find(kLimitTolerance).text, "25");
  EXPECT_EQ(lowered.Find(kSpeedTolerance).text, "25");
  EXPECT_EQ(lowered.Find(kSpeedTolerance).highlight, 2);
  session.Finish();
}

TEST(ProgramEditE2E, F2WithAnInvalidFieldSelectsItAndWritesNothing) {
  ConsoleSession session;
  session.WriteProgram(0, 12345, "Mais");
  PatchProgram(session, 0, {{29, 150}, {59, 77}});  // belt speed out of range; a basic setting
  const std::vector<unsigned char> before = ReadProgram(session, 0);
  session.Start(Script({"F6", "Enter", "F2", "dump refused", "Enter", "dump after", "await go-fix", "type 100", "F2",
                        "dump left", "quit"}));

  const ScreenDump refused = session.WaitForDump("refused");
  EXPECT_TRUE(refused.Shows("Fout"));
  EXPECT_TRUE(refused.Shows("Invoer niet geldig"));
  EXPECT_EQ(ReadProgram(session, 0), before);

  const ScreenDump after = session.WaitForDump("after");
  EXPECT_EQ(after.Find(kPageCaption).text, "Pagina 1 van 9");  // still on the screen
  EXPECT_EQ(after.Find(kBeltSpeed).highlight, 2);
  EXPECT_EQ(after.Find(kBeltSpeed).text, "150");
  EXPECT_EQ(after.Find(kButtonText).highlight, 0);
  EXPECT_EQ(ReadProgram(session, 0), before);
  session.Go("go-fix");

  // Once valid, F2 stores the program and leaves the options menu.
  const ScreenDump left = session.WaitForDump("left");
  EXPECT_FALSE(left.Has(kAccumulation));
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  EXPECT_EQ(WordAt(bytes, 29), 100);
  EXPECT_EQ(WordAt(bytes, 59), 77);  // the basic setting stays
  session.Finish();
}

TEST(ProgramEditE2E, AltNinetyOpensTheLastProgramAndPagesWrapAround) {
  ConsoleSession session;
  session.WriteProgram(89, 2500, "Laatste");
  session.Start(Script({"F6", "Alt+9", "Alt+0", "dump ninety", "PgDn", "dump first-page", "Enter", "dump tenth", "F3",
                        "PgUp", "dump last-page", "quit"}));

  const ScreenDump ninety = session.WaitForDump("ninety");
  EXPECT_EQ(ninety.Find(kPageCaption).text, "Pagina 9 van 9");
  EXPECT_EQ(ninety.Find(kButtonText).text, "Laatste");
  EXPECT_EQ(ninety.Find(kButtonText).highlight, 2);
  EXPECT_EQ(ninety.Find(kFirstProgramButton + 9).highlight, 2);
  EXPECT_EQ(ninety.Find(kFirstProgramButton + 9).text, "90  2,500 kg");
  EXPECT_EQ(ninety.Find(kFirstProgramButton).text, "81");

  // PgDn closes the program; the list cursor stays on the tenth button.
  const ScreenDump first_page = session.WaitForDump("first-page");
  EXPECT_EQ(first_page.Find(kPageCaption).text, "Pagina 1 van 9");
  EXPECT_EQ(first_page.Find(kFirstProgramButton).text, "01");
  EXPECT_EQ(first_page.Find(kFirstProgramButton + 9).text, "10");
  EXPECT_EQ(first_page.Find(kFirstProgramButton + 9).highlight, 0);
  EXPECT_EQ(first_page.Find(kButtonText).highlight, 0);

  const ScreenDump tenth = session.WaitForDump("tenth");
  EXPECT_EQ(tenth.Find(kFirstProgramButton + 9).highlight, 2);
  EXPECT_EQ(tenth.Find(kButtonText).text, "");  // program 10 has no file

  EXPECT_EQ(session.WaitForDump("last-page").Find(kPageCaption).text, "Pagina 9 van 9");
  session.Finish();
}

TEST(ProgramEditE2E, OldProgramsTakeTheBucketCountOfTheMachine) {
  struct Case {
    uint16_t format_version;
    const char* shown;
  };
  // Before format 0x0400 a file's bucket count is not valid; BNominaal is 5.
  const Case cases[] = {{0x0300, "5"}, {0x0507, "7"}};
  ConsoleSession session;
  for (int i = 0; i < 2; ++i) {
    session.WriteProgram(i, 12345, "Oud", 0, cases[i].format_version);
    PatchProgram(session, i, {{73, 7}});
  }
  session.Start(Script({"F6", "Enter", "dump first", "F3", "Down", "Enter", "dump second", "quit"}));
  const char* dumps[] = {"first", "second"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(session.WaitForDump(dumps[i]).Find(kNominalBuckets).text, cases[i].shown)
        << "format " << std::hex << cases[i].format_version;
  }
  session.Finish();
}

// The language loaded, and the notice of a save that switches the machine
// to hand operation, in that language.
struct HandNotice {
  const char* file;  // a language that comes with the console, or none
  const char* second_page;
  const char* program_15;  // its button before the save
  std::vector<std::string> lines;
};
const HandNotice kDutchNotice = {nullptr, "Pagina 2 van 9", "15  2,500 kg",
                                 {"Let op", "Programma 15 opgeslagen:", "de machine staat nu", "in handbediening"}};

void InstallLanguage(const ConsoleSession& session, const char* file) {
  if (file == nullptr) return;
  const auto bytes = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + file);
  ASSERT_FALSE(bytes.empty()) << file;
  test_support::WriteFileBytes(session.VxworkFile(file), bytes);
}

TEST(ProgramEditE2E, SavingTheRunningProgramMakesTheUnitAskForIt) {
  struct Case {
    const char* operation;  // of the unit when the console starts
    int saved_file;         // program 15 (file 14) runs
    std::size_t hand_on_frames;
    std::size_t request_frames;
    HandNotice notice;
  };
  const Case cases[] = {
      {"automatic", 14, 1, 1, kDutchNotice},
      {"hand", 14, 0, 1, kDutchNotice},
      {"automatic", 15, 0, 0, kDutchNotice},
      {"automatic", 14, 1, 1,
       {"ZELO_GB.MSG", "Page 2 of 9", "15  2.500 kg",
        {"Attention", "Program 15 saved:", "the machine is now", "in hand operation"}}},
      {"automatic", 14, 1, 1,
       {"ZELO_D.MSG", "Seite 2 von 9", "15  2,500 kg",
        {"Achtung", "Programm 15 gespeichert:", "die Maschine ist jetzt", "im Handbetrieb"}}},
  };
  // The program block with the new weight, 3000 g, in its first word.
  const std::string new_weight_block = "RX 32 01 00 00 0B B8";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " saving " + ProgramFile(c.saved_file) + " " +
                 (c.notice.file != nullptr ? c.notice.file : "Nederlands"));
    ConsoleSession session;
    InstallLanguage(session, c.notice.file);
    session.WriteProgram(14, 2500, "Loopt");
    session.WriteProgram(15, 2600, "Ander");
    for (int file : {14, 15}) PatchProgram(session, file, {{59, 300}});
    session.WriteSaveFile(ProgramFile(14), true);
    const bool hand = std::string(c.operation) == "hand";
    if (hand) session.sim().Control("hand on");
    // The main screen shows the unit's operation once its first second has
    // passed. The list opens on the page and the button of the running
    // program; the weight is three fields below the button text.
    const std::string to_button = c.saved_file == 15 ? "Down" : "wait 1";
    session.Start(Script({"wait 1500", "dump main", "F6", "dump entered", to_button, "Enter", "Down", "Down", "Down",
                          "type 03000", "F4", "await go-done", "dump after-save", "quit"}));
    ASSERT_EQ(session.WaitForDump("main").Find(kHandAutoButton).highlight, hand ? 2 : 0);
    const ScreenDump entered = session.WaitForDump("entered");
    EXPECT_EQ(Trimmed(entered.Find(kPageCaption).text), c.notice.second_page);
    EXPECT_EQ(entered.Find(kFirstProgramButton + 4).text, c.notice.program_15);
    // Once the file holds the new weight, a save of the running program has
    // its commands on the way and the unit asks for the program again; a
    // few polls later that has happened or will not.
    ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return WordAt(ReadProgram(session, c.saved_file), 0) == 3000; }));
    if (c.request_frames > 0) {
      EXPECT_TRUE(session.sim().WaitForTrace(new_weight_block));
    }
    const std::size_t polls = session.sim().TraceLines("RX 31 01").size();
    test_support::WaitUntil(5000, [&] { return session.sim().TraceLines("RX 31 01").size() >= polls + 3; });
    session.Go("go-done");
    // Told only when the save switched the machine to hand operation.
    const ScreenDump after_save = session.WaitForDump("after-save");
    for (const std::string& line : c.notice.lines) EXPECT_EQ(after_save.Shows(line), c.hand_on_frames > 0) << line;
    session.Finish();
    EXPECT_EQ(session.sim().TraceLines(kHandOnFrame).size(), c.hand_on_frames);
    EXPECT_EQ(session.sim().TraceLines(kProgramRequestFrame).size(), c.request_frames);
    EXPECT_EQ(session.sim().TraceLines(new_weight_block).size(), c.request_frames);
    const std::string trace = session.sim().Trace();
    if (c.hand_on_frames > 0) {
      EXPECT_LT(trace.find(kHandOnFrame), trace.find(kProgramRequestFrame));
    }
    // The basic settings of both stay as they were.
    const int other_file = c.saved_file == 14 ? 15 : 14;
    EXPECT_EQ(WordAt(ReadProgram(session, c.saved_file), 59), 300);
    EXPECT_EQ(WordAt(ReadProgram(session, other_file), 59), 300);
  }
}

// On a line that drops and garbles replies the switch to hand operation and
// the request for the program are sent again until the unit took them. The
// notice is given only for a switch the unit acknowledged: once the request
// that follows it got through, the notice is on the screen; and no notice
// without the unit having had the switch. The file holds the new weight
// whatever the line does.
TEST(ProgramEditE2E, OnAFaultyLineTheNoticeFollowsWhatTheUnitTook) {
  int requests_through = 0;
  for (const char* seed : {"5", "17", "29"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    ConsoleSession session({"--production", "off", "--baud-pace", "--fault-rate", "0.02", "--seed", seed});
    session.WriteProgram(14, 2500, "Loopt");
    session.WriteSaveFile(ProgramFile(14), true);
    session.Start(Script({"wait 1500", "dump main", "F6", "wait 1", "Enter", "Down", "Down", "Down", "type 03000", "F4",
                          "await go-done", "dump after-save", "quit"}));
    ASSERT_EQ(session.WaitForDump("main").Find(kHandAutoButton).highlight, 0);
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return WordAt(ReadProgram(session, 14), 0) == 3000; }));
    const bool request_through = session.sim().WaitForTrace(kProgramRequestFrame, 20000);
    const std::size_t polls = session.sim().TraceLines("RX 31 01").size();
    test_support::WaitUntil(10000, [&] { return session.sim().TraceLines("RX 31 01").size() >= polls + 5; });
    session.Go("go-done");
    const ScreenDump after_save = session.WaitForDump("after-save");
    const bool told = after_save.Shows(kDutchNotice.lines[1]);
    session.Finish();
    const bool switched = !session.sim().TraceLines(kHandOnFrame).empty();
    if (request_through) {
      ++requests_through;
      for (const std::string& line : kDutchNotice.lines) EXPECT_TRUE(after_save.Shows(line)) << line;
      const std::string trace = session.sim().Trace();
      EXPECT_LT(trace.find(kHandOnFrame), trace.find(kProgramRequestFrame));
    }
    if (told) {
      EXPECT_TRUE(switched);
    }
  }
  EXPECT_GE(requests_through, 1) << "the line never let the save's commands through";
}

// A new program starts from an empty form with every switch off, whatever
// the program opened before it had on: accumulation, the sign and buffering.
TEST(ProgramEditE2E, ANewProgramStartsFromTheDefaultsNotFromTheProgramBefore) {
  ConsoleSession session;
  constexpr uint16_t kSignAndAccumulation = 0x0003;
  session.WriteProgram(0, 40 << 5, "Optel", kSignAndAccumulation);
  PatchProgram(session, 0, {{71, 1}});
  session.Start("F6\nEnter\ndump before\nF3\nDown\nEnter\ndump new\ntype Kip\nDown\nDown\nDown\n"
                "type 12345\nEnter\n" +
                TypeEntries(kFormAfterWeight) + Script({"F4", "dump saved", "quit"}));
  const ScreenDump before = session.WaitForDump("before");
  for (int id : {kAccumulation, kSign, kBuffering}) EXPECT_EQ(before.Find(id).flag, 1) << "object " << id;
  EXPECT_EQ(Trimmed(before.Find(kWeightUnit).text), "kg <1-1500>");

  const ScreenDump fresh = session.WaitForDump("new");
  EXPECT_EQ(fresh.Find(kButtonText).text, "");
  EXPECT_EQ(fresh.Find(kTarget).text, "");
  for (int id : {kAccumulation, kSign, kBuffering}) EXPECT_EQ(fresh.Find(id).flag, 0) << "object " << id;
  EXPECT_EQ(Trimmed(fresh.Find(kWeightUnit).text), "kg <2,5-60,0>");

  EXPECT_EQ(session.WaitForDump("saved").Find(kFirstProgramButton + 1).text, "02 12,345 kg");
  session.Finish();
  const std::vector<unsigned char> saved = ReadProgram(session, 1);
  ASSERT_EQ(saved.size(), 117u);
  EXPECT_EQ(WordAt(saved, 0), 12345);  // grams, not kilograms times 32
  EXPECT_EQ(WordAt(saved, 57), 0);     // neither sign nor accumulation
  EXPECT_EQ(WordAt(saved, 71), 0);     // no buffering
  // The program opened before is as it was.
  EXPECT_EQ(WordAt(ReadProgram(session, 0), 57), kSignAndAccumulation);
}

// '@' ends the console at any key wait; where a program is open with edits
// not yet saved it asks first, in the language loaded, on "Nee". "Nee" (or
// Esc) keeps the form as it was; "Ja" ends the console and nothing is
// written.
TEST(ProgramEditE2E, AtAsksBeforeEndingWhileAProgramHoldsUnsavedEdits) {
  struct Case {
    const char* file;  // a language that comes with the console, or none
    std::vector<std::string> question;
  };
  const Case cases[] = {
      {nullptr, {"Let op", "Niet opgeslagen wijzigingen", "gaan verloren. Afsluiten?", "Ja", "Nee"}},
      {"ZELO_GB.MSG", {"Attention", "Changes not saved", "will be lost. End anyway?", "Yes", "No"}},
      {"ZELO_D.MSG", {"Achtung", "Nicht gespeicherte \x8E" "nderungen", "gehen verloren. Beenden?", "Ja", "Nein"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "Nederlands");
    ConsoleSession session;
    InstallLanguage(session, c.file);
    session.Start(Script({"F6", "Enter", "type Kip@", "dump asked", "Esc", "dump kept", "type @", "dump asked-again",
                          "Left", "Enter", "dump never", "quit"}));
    const ScreenDump asked = session.WaitForDump("asked");
    for (const std::string& line : c.question) EXPECT_TRUE(asked.Shows(line)) << line;
    const ScreenDump kept = session.WaitForDump("kept");
    EXPECT_EQ(kept.Find(kButtonText).text, "Kip");
    EXPECT_EQ(kept.Find(kButtonText).highlight, 2);
    EXPECT_FALSE(kept.Shows(c.question[1]));
    EXPECT_TRUE(session.WaitForDump("asked-again").Shows(c.question[1]));
    const test_support::ConsoleRun run = session.Finish();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find(kStatisticsStop), std::string::npos) << run.output;
    EXPECT_FALSE(test_support::FileExists(session.SessionFile("never")));
    EXPECT_FALSE(test_support::FileExists(session.VxworkFile(ProgramFile(0))));
  }
}

// Where nothing typed is waiting to be saved, '@' ends the console at once.
TEST(ProgramEditE2E, AtEndsAtOnceWhereNothingIsUnsaved) {
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {
      {"the list of programs", "F6\n"},
      {"a program opened, nothing typed", "F6\nEnter\nDown\nUp\n"},
      {"edits given up with F3", "F6\nEnter\ntype Kip\nF3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    session.Start(c.keys + Script({"wait 300", "type @", "dump never", "quit"}));
    const test_support::ConsoleRun run = session.Finish();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find(kStatisticsStop), std::string::npos) << run.output;
    EXPECT_FALSE(test_support::FileExists(session.SessionFile("never")));
  }
}

// A program an older console wrote with "Snelheids Tolerantie" 30 above
// "Limiet Tolerantie" 20: a save that changed another field leaves both as
// the file has them. Typing 40 into the speed tolerance moves the limit along
// when the cursor leaves it, and the line under the form says so; typing it
// and saving straight away tells it in a box before the save.
TEST(ProgramEditE2E, TheTolerancesAreKeptInOrderOnlyWhenOneIsTyped) {
  ConsoleSession session;
  session.WriteProgram(0, 12345, "Erwten");
  PatchProgram(session, 0, {{2, 30}, {4, 20}});
  // Belt speed is seven fields down from "Knoptekst"; the speed tolerance four.
  session.Start(Script({"F6", "Enter", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "type 055", "F4", "dump kept",
                        "Enter", "Down", "Down", "Down", "Down", "type 40", "Enter", "dump followed", "F3",
                        "Enter", "Down", "Down", "Down", "Down", "type 45", "F4", "dump told", "Enter", "dump saved",
                        "quit"}));
  session.WaitForDump("kept");
  std::vector<unsigned char> bytes = ReadProgram(session, 0);
  EXPECT_EQ(WordAt(bytes, 29), 55);
  EXPECT_EQ(WordAt(bytes, 2), 30) << "a tolerance nobody typed stays";
  EXPECT_EQ(WordAt(bytes, 4), 20) << "a tolerance nobody typed stays";

  const ScreenDump followed = session.WaitForDump("followed");
  EXPECT_EQ(followed.Find(kLimitTolerance).text, "40");
  EXPECT_TRUE(followed.Shows("Aangepast: Limiet Tolerantie 20 -> 40"));

  const ScreenDump told = session.WaitForDump("told");
  EXPECT_TRUE(told.Shows("Aangepast: Limiet Tolerantie 20 -> 45"));
  session.WaitForDump("saved");
  bytes = ReadProgram(session, 0);
  EXPECT_EQ(WordAt(bytes, 2), 45);
  EXPECT_EQ(WordAt(bytes, 4), 45);
  session.Finish();
}

// In pounds the target's limits are those of MinSol and MaxSol in grams
// after the save's own conversion: 5,500 lb would be 2495 g beside a MinSol
// of 2500 g, and 132,300 lb 60010 g beside a MaxSol of 60000 g. The hint
// shows ends that convert inside; 5,600 and 132,200 are taken.
TEST(ProgramEditE2E, InPoundsTheTargetKeepsToTheMachinesLimitsInGrams) {
  ConsoleSession session;
  session.WriteMachineConfig({.min_sol_g = 2500, .pounds = true});
  session.WriteProgram(0, 10000, "Pond");
  session.Start(Script({"F6", "Enter", "Down", "Down", "Down", "dump opened", "type 005500", "F4", "dump low", "Enter",
                        "type 132300", "F4", "dump high", "Enter", "type 132200", "F4", "dump saved", "quit"}));
  const ScreenDump opened = session.WaitForDump("opened");
  EXPECT_EQ(Trimmed(opened.Find(kWeightUnit).text), "lb <5,6-132,2>");
  EXPECT_TRUE(session.WaitForDump("low").Shows("Invoer niet geldig"));
  EXPECT_TRUE(session.WaitForDump("high").Shows("Invoer niet geldig"));
  session.WaitForDump("saved");
  const std::vector<unsigned char> bytes = ReadProgram(session, 0);
  EXPECT_LE(WordAt(bytes, 0), 60000);
  EXPECT_GE(WordAt(bytes, 0), 59900);
  session.Finish();
}

// Keys that close an open program without saving it (Tab, Shift+Tab, PgUp,
// PgDn, Alt+NN, Esc) ask first where something was typed; "Nee", the
// answer a question starts on, keeps the typed work; F3 ("Annuleren") gives
// it up without a question.
TEST(ProgramEditE2E, KeysThatLeaveTypedWorkAskFirst) {
  for (const char* key : {"Tab", "Shift+Tab", "PgUp", "PgDn", "Alt+0\nAlt+2", "Esc"}) {
    SCOPED_TRACE(key);
    ConsoleSession session;
    session.WriteProgram(0, 12345, "Appels");
    session.Start(Script({"F6", "Enter", "type XYZ", key, "dump asked", "Enter", "dump kept", key, "Left", "Enter",
                          "wait 300", "dump left", "quit"}));
    EXPECT_TRUE(session.WaitForDump("asked").Shows("Niet opgeslagen wijzigingen"));
    const ScreenDump kept = session.WaitForDump("kept");
    EXPECT_EQ(kept.Find(kButtonText).text, "XYZels");
    EXPECT_EQ(kept.Find(kButtonText).highlight, 2);
    EXPECT_FALSE(session.WaitForDump("left").Shows("Niet opgeslagen wijzigingen"));
    session.Finish();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadProgram(session, 0).data() + 6)), "Appels");
  }
}

}  // namespace
}  // namespace e2e
