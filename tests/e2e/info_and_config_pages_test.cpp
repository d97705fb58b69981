// What a service engineer does at the machine: the Info window (main screen
// F3) with the unit's versions and machine numbers, the service password
// before the configuration pages, the three pages paged, edited, checked,
// switched between kilograms and pounds, saved into mach.cfg and sent to the
// weighing unit as machine words.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audit_entries.h"
#include "console_session.h"
#include "frame_lines.h"
#include "screen_picture.h"
#include "service/config_file_images.h"
#include "live_page.h"

namespace e2e {
namespace {

using machine_config_test::ConfigImage;
namespace offset = machine_config_test;

constexpr int kTitle = 327;
constexpr int kPasswordField = 410;
constexpr int kMachineNumberField = 360;
constexpr int kLanesField = 361;
constexpr int kNominalBucketsField = 362;
constexpr int kReferenceWeightField = 367;
constexpr int kFirstOptionBox = 392;  // Losb
constexpr int kPoundsBox = 445;

constexpr const char* kPageZeroPoll = "RX 31 01 00 00 00 00 32";
constexpr const char* kPageOnePoll = "RX 31 01 01 00 00 00 33";

// Opens the Info window and, with the built-in password, the pages.
constexpr const char* kOpenPages = "F3\nF5\ntype trelok\nEnter\n";

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The polls of the trace in order, "0" or "1" each.
std::string PollPages(ConsoleSession& session) {
  std::string pages;
  for (const std::string& line : session.sim().TraceLines("RX 31 01 0")) pages += line == kPageOnePoll ? '1' : '0';
  return pages;
}

// All 41 machine words are on the line and the console polls again: the
// send is over.
bool SendFinished(ConsoleSession& session) {
  const std::string trace = session.sim().Trace();
  if (session.sim().TraceLines("RX 31 12").size() < 41) return false;
  const std::size_t last_word = trace.rfind("RX 31 12");
  const std::size_t poll = trace.find("RX 31 01", last_word);
  return poll != std::string::npos && trace.find("RX 31 01", poll + 1) != std::string::npos;
}

// mach.cfg as the harness writes it, with some words changed.
void WriteConfig(ConsoleSession& session, std::initializer_list<std::pair<std::size_t, uint16_t>> words) {
  session.WriteMachineConfig({});
  ConfigImage image;
  image.bytes = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  for (const auto& [at, value] : words) image.Word(at, value);
  test_support::WriteFileBytes(session.VxworkFile("mach.cfg"), image.bytes);
}

// ------------------------------------------------------------ Info window

struct InfoCase {
  const char* name;
  bool pounds;
  int unit_machine_number;
  const char* unit_number_shown;  // object 156: only when it differs from the configuration's
  const char* reference_weight;
};

// Page 1 is asked for while the window is open and fills it; F2 asks for the
// live page again. The reference weight is shown in kilograms or pounds with
// the language's decimal separator (Dutch here: a comma).
TEST(InfoWindowE2E, ShowsTheUnitsSystemValuesAndTheReferenceWeight) {
  for (const InfoCase& c : {InfoCase{"kilograms, the unit has the same number", false, 0, "", "5,000 kg"},
                            InfoCase{"pounds, the unit has another number", true, 1234, "01234", "11,023 lb"}}) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    MachineSettings machine;
    machine.pounds = c.pounds;
    session.WriteMachineConfig(machine);
    session.Start("await go\nF3\nawait polled\ndump info\nF2\nawait closed\ndump main\nquit\n");
    WaitUntilLive(session);
    session.Control("machine-number " + std::to_string(c.unit_machine_number));
    const std::size_t polls_before = PollPages(session).size();
    session.Go("go");
    // A page-1 poll and one after it: the page-1 reply has been taken in.
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      const std::string pages = PollPages(session).substr(polls_before);
      const std::size_t page_one = pages.find('1');
      return page_one != std::string::npos && page_one + 1 < pages.size();
    })) << PollPages(session);
    session.Go("polled");
    const ScreenDump info = session.WaitForDump("info");
    EXPECT_EQ(Trimmed(info.Find(kTitle).text), "Info");
    EXPECT_EQ(Trimmed(info.Find(149).text), "V3.016");
    EXPECT_EQ(Trimmed(info.Find(494).text), "1");
    EXPECT_EQ(Trimmed(info.Find(150).text), "May 12 2008");
    EXPECT_EQ(Trimmed(info.Find(151).text), "00000");
    EXPECT_EQ(Trimmed(info.Find(156).text), c.unit_number_shown);
    EXPECT_EQ(Trimmed(info.Find(152).text), "01A2B");
    EXPECT_EQ(Trimmed(info.Find(153).text), "0");
    EXPECT_EQ(Trimmed(info.Find(497).text), "05.07/3/16");
    EXPECT_EQ(Trimmed(info.Find(154).text), c.reference_weight);
    EXPECT_EQ(Trimmed(info.Find(155).text), "10");
    // Once closed, only the live page is polled.
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      const std::string pages = PollPages(session);
      return pages.size() > 3 && pages.substr(pages.size() - 3) == "000";
    })) << PollPages(session);
    session.Go("closed");
    EXPECT_FALSE(session.WaitForDump("main").Has(149));
    session.Finish();
  }
}

// ------------------------------------------------------ service password

struct PasswordCase {
  const char* name;
  std::string site_password;  // ZELO_SERVICE_PASSWORD, empty for none
  bool dry_test;              // DroogTest in mach.cfg
  std::string typed;
  bool opens;
};

TEST(ServicePasswordE2E, OpensThePagesOnlyForThePassword) {
  const std::vector<PasswordCase> cases = {
      {"built-in password in lower case", "", false, "trelok", true},
      {"built-in password in capitals", "", false, "TRELOK", true},
      {"wrong password", "", false, "trelox", false},
      {"nothing typed", "", false, "", false},
      {"site password, the built-in one refused", "Sesam9", false, "trelok", false},
      {"site password in any letter case", "Sesam9", false, "sESAm9", true},
      {"site password longer than six characters", "Weegschaal24", false, "weegschaal24", true},
      {"dry test: no prompt", "", true, "", true},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    WriteConfig(session, {{offset::kDroogTest, c.dry_test ? 1 : 0}});
    std::string script = "await go\nF3\nF5\n";
    if (!c.typed.empty()) script += "type " + c.typed + "\ndump typed\n";
    script += "Enter\n";
    // A wrong password is told in a box, closed before the Info window is back.
    if (!c.opens) script += "dump wrong\nEnter\n";
    script += "dump after\n";
    // From the pages Esc leads back to the Info window, where F5 asks again.
    if (c.opens) script += "Esc\n";
    script += "F5\ndump again\nEsc\n";
    if (c.dry_test) script += "Esc\n";
    script += "F2\nquit\n";
    session.Start(script, {}, {{"ZELO_SERVICE_PASSWORD", c.site_password}});
    WaitUntilLive(session);
    session.Go("go");
    if (!c.typed.empty()) {
      // The prompt shows (and dumps) stars only.
      const ScreenDump typed = session.WaitForDump("typed");
      EXPECT_EQ(Trimmed(typed.Find(kTitle).text), "VXM - Wachtwoord");
      EXPECT_EQ(typed.Find(kPasswordField).text, std::string(c.typed.size(), '*'));
    }
    if (!c.opens) {
      const ScreenDump wrong = session.WaitForDump("wrong");
      EXPECT_TRUE(wrong.Shows("Fout"));
      EXPECT_TRUE(wrong.Shows("Wachtwoord onjuist"));
    }
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_EQ(Trimmed(after.Find(kTitle).text), c.opens ? "Config (1)" : "Info");
    const ScreenDump again = session.WaitForDump("again");
    if (c.dry_test) {
      EXPECT_EQ(Trimmed(again.Find(kTitle).text), "Config (1)");
    } else {
      // Asked again, with nothing left of what was typed before.
      EXPECT_EQ(Trimmed(again.Find(kTitle).text), "VXM - Wachtwoord");
      EXPECT_EQ(again.Find(kPasswordField).text, "");
    }
    const test_support::ConsoleRun run = session.Finish();
    if (!c.site_password.empty()) {
      EXPECT_EQ(run.output.find(c.site_password), std::string::npos) << run.output;
    }
  }
}

// ------------------------------------------------------------- the pages

TEST(ConfigPagesE2E, PgDnAndPgUpGoRoundTheThreePages) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.Start(std::string("await go\n") + kOpenPages +
                "dump p1\nPgDn\ndump p2\nPgDn\ndump p3\nPgDn\ndump p4\nPgUp\ndump p5\nPgUp\ndump p6\nPgUp\n"
                "dump p7\nF3\ndump info\nF2\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"p1", "Config (1)"}, {"p2", "Config (2)"}, {"p3", "Config (3)"}, {"p4", "Config (1)"},
      {"p5", "Config (3)"}, {"p6", "Config (2)"}, {"p7", "Config (1)"},
  };
  for (const auto& [dump, title] : expected) {
    SCOPED_TRACE(dump);
    const ScreenDump page = session.WaitForDump(dump);
    EXPECT_EQ(page.Find(kTitle).text, title);
  }
  // Each page starts with its first field or box highlighted; a machine
  // number of 0 can still be typed.
  const ScreenDump first = session.WaitForDump("p1");
  EXPECT_EQ(first.Find(kMachineNumberField).type, 2);
  EXPECT_EQ(first.Find(kMachineNumberField).highlight, 2);
  EXPECT_EQ(first.Find(kLanesField).highlight, 0);
  EXPECT_EQ(session.WaitForDump("p2").Find(363).highlight, 2);
  const ScreenDump third = session.WaitForDump("p3");
  EXPECT_EQ(third.Find(kFirstOptionBox).highlight, 2);
  EXPECT_EQ(third.Find(407).flag, 1);  // FLASH Only
  // F3 leaves the pages for the Info window.
  EXPECT_EQ(Trimmed(session.WaitForDump("info").Find(kTitle).text), "Info");
  session.Finish();
}

// The nine unit-dependent values, in kilograms and in pounds, as the pages
// show them.
const std::vector<std::pair<int, std::pair<const char*, const char*>>> kUnitValues = {
    {367, {"5,000", "11,023"}}, {370, {"2,500", "5,512"}},  {364, {"60,000", "132,277"}},
    {368, {"0,100", "0,220"}},  {369, {"5,200", "11,464"}}, {363, {"0,040", "0,088"}},
    {416, {"7,100", "15,653"}}, {418, {"0,200", "0,441"}},  {496, {"5", "11"}},
};
constexpr int kUnitLabels[] = {467, 468, 466, 469, 470, 471, 472, 474, 499};

// Down from the first box to Lbs, tick it, and show Config (1) and (2).
constexpr const char* kTogglePounds =
    "Down\nDown\nDown\nDown\nDown\nDown\nDown\nDown\nDown\nDown\ncode 32\nPgDn\n";

TEST(ConfigPagesE2E, TheLbsSwitchConvertsTheWeightsAndBack) {
  ConsoleSession session;
  WriteConfig(session, {{offset::kLowLevel, 5}});
  const std::vector<unsigned char> file_before = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  session.Start(std::string("await go\n") + kOpenPages + "PgUp\n" + kTogglePounds + "dump lb1\nPgDn\ndump lb2\nPgDn\n" +
                kTogglePounds + "dump kg1\nPgDn\ndump kg2\nEsc\nF2\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  std::map<int, std::string> shown;
  for (const char* dump : {"lb1", "lb2", "kg1", "kg2"}) {
    const ScreenDump page = session.WaitForDump(dump);
    for (const ShownObject& object : page.objects) shown[object.id * 10 + (dump[0] == 'l' ? 1 : 0)] = object.text;
  }
  for (const auto& [id, values] : kUnitValues) {
    SCOPED_TRACE(id);
    EXPECT_EQ(shown[id * 10 + 1], values.second);
    EXPECT_EQ(shown[id * 10], values.first);
  }
  for (int label : kUnitLabels) {
    EXPECT_EQ(shown[label * 10 + 1], "[lb]") << label;
    EXPECT_EQ(shown[label * 10], "[kg]") << label;
  }
  session.Finish();
  // Left with Esc: nothing saved.
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")), file_before);
}

// A value outside its limits is refused where it is typed; B Nominaal
// beyond Banen - 3 is refused by F2 even when Banen was changed after it, and
// by Ctrl+F1 alike: nothing is saved or sent.
TEST(ConfigPagesE2E, ValuesOutsideTheirLimitsAreRefused) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  const std::vector<unsigned char> file_before = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  session.Start(std::string("await go\n") + kOpenPages +
                // Banen 20: the box, and the field keeps the focus.
                "Down\nDown\ntype 20\nEnter\ndump lanes-box\nEnter\ndump lanes-kept\n"
                // B Nominaal 8 of 10 lanes: refused on leaving it.
                "type 10\nDown\nDown\nDown\nDown\nDown\nDown\ntype 8\nEnter\ndump nominal-box\nEnter\n"
                // B Nominaal 7, then Banen 9: F2 refuses the pair.
                "type 7\nEnter\nDown\nDown\nDel\nDel\ntype 9\nEnter\nF2\ndump save-box\nEnter\ndump save-refused\n"
                "Ctrl+F1\ndump send-box\nEnter\nawait checked\nEsc\nF2\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  for (const char* box : {"lanes-box", "nominal-box", "save-box", "send-box"}) {
    SCOPED_TRACE(box);
    const ScreenDump dump = session.WaitForDump(box);
    EXPECT_TRUE(dump.Shows("Fout"));
    EXPECT_TRUE(dump.Shows("Invoer niet geldig"));
  }
  // Banen takes 9 to 16; B Nominaal 3 to the lanes shown less three.
  EXPECT_TRUE(session.WaitForDump("lanes-box").Shows("Toegestaan: 9 .. 16"));
  EXPECT_TRUE(session.WaitForDump("nominal-box").Shows("Toegestaan: 3 .. 7"));
  EXPECT_TRUE(session.WaitForDump("save-box").Shows("Toegestaan: 3 .. 6"));
  EXPECT_TRUE(session.WaitForDump("send-box").Shows("Toegestaan: 3 .. 6"));
  const ScreenDump kept = session.WaitForDump("lanes-kept");
  EXPECT_EQ(kept.Find(kLanesField).highlight, 2);
  EXPECT_EQ(kept.Find(kLanesField).text, "20");
  const ScreenDump refused = session.WaitForDump("save-refused");
  EXPECT_EQ(refused.Find(kTitle).text, "Config (1)");
  EXPECT_EQ(refused.Find(kLanesField).text, "9");
  EXPECT_EQ(refused.Find(kNominalBucketsField).text, "7");
  session.Go("checked");
  session.Finish();
  // Neither F2 nor Ctrl+F1 wrote or sent the pair.
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")), file_before);
  EXPECT_TRUE(session.sim().TraceLines("RX 31 12").empty()) << session.sim().Trace();
}

// The configuration of the save-and-send test: what the file must hold and
// the words the unit must receive, worked out by hand from the values typed.
ConfigImage ExpectedFile() {
  ConfigImage image("05.07");
  image.Word(offset::kMachNr, 4711).Word(offset::kBanen, 12).Word(offset::kBNominaal, 6);
  image.Word(offset::kTarraStep, 40).Long(offset::kMaxSol, 60000).Word(offset::kBouwjaar, 2015);
  image.Word(offset::kVaanDelay, 100).Word(offset::kRefGew, 5000).Word(offset::kMinRB, 100);
  image.Word(offset::kMaxRB, 5200).Word(offset::kMinSol, 2500).Word(offset::kKaartnul, 30);
  image.Word(offset::kGSpan, 7100).Word(offset::kVSpan, 4000).Word(offset::kGTarMax, 200);
  // The spare words keep what the file held before (1200 after Tele Delay,
  // zeros after Losb and Check Leeg): the console has no field for them.
  image.Word(offset::kNaloop, 5000).Word(offset::kTeleDelay, 1200).Word(offset::kSpareAfterTeleDelay, 1200);
  image.Word(offset::kLosb, 1);
  image.Word(offset::kTestInfo, 1).Word(offset::kMcBakLog, 0).Word(offset::kCheckLeeg, 1);
  image.Word(offset::kMcTest, 1).Word(offset::kFlashOnly, 1).Word(offset::kDroogTest, 0);
  image.Word(offset::kBiDirect, 0).Word(offset::kTelescoop, 0).Word(offset::kDubbelAf, 1).Word(offset::kLbs, 0);
  image.Word(offset::kBiMidAf, 0).Word(offset::kTweeRijig, 1).Word(offset::kOpwarmtijd, 1);
  image.Word(offset::kAfronden, 0).Word(offset::kIJkeenheid, 0).Word(offset::kFAfvoer, 0).Word(offset::kLowLevel, 3);
  return image;
}

// (index, value) in the order they go out. Spans 7100 g / 4000 counts,
// reference 5000 g, tare step 40 g, converter zero 30, tare maximum 200 g.
const std::vector<std::pair<int, int>> kExpectedWords = {
    {0, 4711},      {1, 12},    {2, 6},         {45, 0},     {4, 40},     {5, 0},      {6, 0xFFFF},
    {14, 100},      {15, 0xFFFF}, {16, 0},      {17, 5000},  {18, 100},   {19, 200},   {20, 5000},
    {21, 1200},     {32, 408},  {41, 0},        {42, 0},     {43, 0xFFFF}, {44, 0},    {7, 0xFFFF},
    {8, 0xFFFF},    {9, 3000},
    {22, 5}, {23, 25672},   // D22 353352
    {24, 5}, {25, 32768},   // D24 360448
    {26, 5}, {27, 29277},   // D26 356957
    {28, 0}, {29, 2884},    // D28
    {30, 2}, {31, 27968},   // D30 159040
    {33, 0}, {34, 52224},   // D33 408 x 128
    {35, 0}, {36, 3840},    // D35
    {37, 0}, {38, 3456},    // D37
    {39, 1}, {40, 62464},   // D39 128000
};

std::map<int, int> ReportedMachineWords(const std::string& line) {
  std::map<int, int> words;
  std::istringstream in(line.substr(std::string("MACHINE-WORDS").size()));
  for (std::string pair; in >> pair;) {
    const auto equals = pair.find('=');
    words[std::stoi(pair.substr(0, equals))] = std::stoi(pair.substr(equals + 1));
  }
  return words;
}

TEST(ConfigPagesE2E, CtrlF1SavesTheFileAndSendsTheMachineWordsUnderARedTitle) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  // The key script's files are named from the session's directory.
  const std::string snapshot = session.VxworkFile("sending.png");
  session.Start(std::string("await go\n") + kOpenPages +
                // Config (1): machine number, year, lanes; the weights as they are; B Nominaal.
                "type 4711\nEnter\ntype 2015\nEnter\ntype 12\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\n"
                "type 6\nEnter\nPgDn\n"
                // Config (2): converter zero, V span, low level.
                "Enter\ntype 30\nEnter\nEnter\ntype 4000\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\ntype 3\nEnter\n"
                "PgDn\n"
                // Config (3): Losb, Test Info, Check Leeg, MC Test on; Bi-direct off;
                // Dubbel Af on; then Opwarmtijd and 2-Rijig on.
                "code 32\nDown\ncode 32\nDown\nDown\ncode 32\nDown\ncode 32\nDown\nDown\ncode 32\nDown\ncode 32\n"
                "Down\nDown\nDown\nDown\nDown\ncode 32\nDown\ncode 32\n"
                "Ctrl+F1\ndump sending\nsnap root/vxwork/sending.png\nawait sent\ndump after-send\nPgDn\ndump first\nEsc\nF2\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump sending = session.WaitForDump("sending");
  EXPECT_EQ(sending.Find(kTitle).type, 12);
  EXPECT_EQ(Trimmed(sending.Find(kTitle).text), "Sending");
  ASSERT_TRUE(test_support::WaitUntil(60000, [&] { return SendFinished(session); })) << session.sim().Trace();
  session.Go("sent");
  const ScreenDump sent = session.WaitForDump("after-send");
  EXPECT_EQ(sent.Find(kTitle).type, 8);
  EXPECT_EQ(sent.Find(kTitle).text, "Config (3)");
  // The machine number, once saved, is plain text.
  const ScreenDump first = session.WaitForDump("first");
  EXPECT_EQ(first.Find(kMachineNumberField).type, 1);
  EXPECT_EQ(first.Find(kMachineNumberField).text, "4711");
  EXPECT_EQ(first.Find(kLanesField).highlight, 0);
  EXPECT_EQ(first.Find(365).highlight, 2);
  session.Finish();

  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")), ExpectedFile().bytes);
  std::vector<std::string> expected_lines;
  for (const auto& [index, value] : kExpectedWords) expected_lines.push_back(ReceivedCommand(18, index, 0, value));
  EXPECT_EQ(session.sim().TraceLines("RX 31 12"), expected_lines);
  // The title was red while the words went out.
  const ScreenPicture picture = ReadScreenPicture(snapshot);
  ASSERT_TRUE(picture.ok) << picture.error;
  EXPECT_EQ(picture.At(188, 96), (Colour{255, 26, 26})) << Describe(picture.At(188, 96));

  session.sim().Control("machine-words");
  ASSERT_TRUE(session.sim().WaitForTrace("MACHINE-WORDS"));
  const std::map<int, int> kept = ReportedMachineWords(session.sim().TraceLines("MACHINE-WORDS").back());
  for (const auto& [index, value] : kExpectedWords) EXPECT_EQ(kept.at(index), value) << "machine word " << index;
}

// A unit that stops answering: the send stops at the first word, the
// operator is told which one, and the title is the page's own again.
TEST(ConfigPagesE2E, ASendTheUnitDoesNotTakeIsNamedAndTheTitleComesBack) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.Start(std::string("await go\n") + kOpenPages +
                "Ctrl+F1\nwait 9000\ndump box\nEnter\nwait 500\ndump page\nEsc\nF2\nquit\n");
  WaitUntilLive(session);
  session.sim().Control("silent on");
  session.Go("go");
  const ScreenDump box = session.WaitForDump("box", 40000);
  EXPECT_TRUE(box.Shows("Fout"));
  EXPECT_TRUE(box.Shows("Machinewoord 0 (MachNr)"));
  const ScreenDump page = session.WaitForDump("page");
  EXPECT_EQ(page.Find(kTitle).type, 8);
  EXPECT_EQ(page.Find(kTitle).text, "Config (1)");
  session.Finish(60000);
  // Nothing after the first word went out.
  for (const std::string& line : session.sim().TraceLines("RX 31 12")) EXPECT_EQ(line, ReceivedCommand(18, 0, 0, 0));
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")).size(), 97u);
}

// Ctrl+F1 checks the pages as F2 does, before anything is written or sent:
// with B Nominaal 8 on the pages, 9 lanes leave too few buckets, and both
// keys are refused with the buckets a discharge may take; the file and the
// unit keep the configuration they had.
TEST(ConfigPagesE2E, CtrlF1ChecksThePagesAsF2Does) {
  ConsoleSession session;
  session.WriteMachineConfig({.nominal_buckets = 8, .banen = 12});
  const std::vector<unsigned char> before = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  session.Start(std::string("await go\n") + kOpenPages +
                "Down\nDown\ntype 09\nCtrl+F1\ndump refused-send\nEnter\nF2\ndump refused-save\nEnter\n"
                "Esc\nwait 300\nF2\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  for (const char* name : {"refused-send", "refused-save"}) {
    const ScreenDump refused = session.WaitForDump(name);
    EXPECT_TRUE(refused.Shows("Invoer niet geldig")) << name;
    EXPECT_TRUE(refused.Shows("Toegestaan: 3 .. 6")) << name;
  }
  session.Finish();
  EXPECT_TRUE(session.sim().TraceLines("RX 31 12").empty()) << session.sim().Trace();
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")), before);
}

// The console is stopped (SIGTERM) while the machine words go out: the unit
// holds part of the new configuration. The next start says so in the audit
// trail and asks, on "Nee", whether to send it again; "Ja" sends every word.
TEST(ConfigPagesE2E, ASendCutShortIsOfferedAgainAtTheNextStart) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.Start(std::string("await go\n") + kOpenPages + "Ctrl+F1\nwait 600000\n");
  WaitUntilLive(session);
  session.Go("go");
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return session.sim().TraceLines("RX 31 12").size() >= 5; }))
      << session.sim().Trace();
  session.Signal(SIGTERM);
  session.Finish();
  const std::size_t words_before = session.sim().TraceLines("RX 31 12").size();
  ASSERT_LT(words_before, 41u) << "the send finished before the stop";

  session.Start("dump asked\nLeft\nEnter\nawait sent\nquit\n");
  EXPECT_TRUE(session.WaitForDump("asked", 30000).Shows("Opnieuw zenden?"));
  ASSERT_TRUE(test_support::WaitUntil(60000, [&] {
    return session.sim().TraceLines("RX 31 12").size() >= words_before + 41 && SendFinished(session);
  })) << session.sim().Trace();
  session.Go("sent");
  session.Finish();

  std::vector<std::string> sent;
  for (const record::AuditEntry& entry : AuditEntries(session))
    if (entry.action == "configuration sent" && !entry.changes.empty()) sent.push_back(entry.changes[0].new_value);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "onvolledig: het zenden is niet afgemaakt");
  EXPECT_EQ(sent.back(), "alle machinewoorden");
}

}  // namespace
}  // namespace e2e
