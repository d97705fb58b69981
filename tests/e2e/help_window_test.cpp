// F1 "Help" through the real console: on each screen the operator and the
// service engineer reach, F1 opens a window with the screen's help, and Esc
// closes it with every pixel and every object of the screen as it was; the
// same in English with ZELO_GB.MSG loaded. A field being typed into keeps
// its text and its cursor. (On the "Nulstellen" pop-up F1 stays the key that
// zeroes lane A: ValuesNotReadE2E.FOneInTheResetPopUpAsksBeforeZeroingLaneA.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_session.h"
#include "screen_picture.h"

namespace e2e {
namespace {

constexpr int kCountA = 304;

// Keys from the main screen to the screen and back (one step a line); the
// "until" steps hold the keys until the unit's values are on the screen, so
// that nothing changes between the pictures but the help window.
struct HelpCase {
  const char* name;
  const char* to;
  const char* back;
  int title_number;
  const char* dutch_title;
  const char* english_title;
};
const HelpCase kCases[] = {
    {"main", "", "", 530, "Help: hoofdscherm", "Help: main screen"},
    {"counts", "F4\nuntil not -----\n", "Esc\n", 540, "Help: aantallen instellen", "Help: set counts"},
    {"info", "F3\nuntil not V0.000\n", "Esc\n", 550, "Help: Info", "Help: Info"},
    {"config-page", "F3\nuntil not V0.000\nF5\ntype trelok\nEnter\n", "Esc\nEsc\n", 560, "Help: configuratie",
     "Help: configuration"},
    {"program-edit", "F6\n", "Esc\n", 590, "Help: programma wijzigen", "Help: edit programs"},
    {"test", "F6\nTab\n", "Esc\n", 600, "Help: testen", "Help: test"},
    {"language", "F6\nTab\nTab\nTab\n", "Esc\n", 630, "Help: taal", "Help: language"},
    {"backup", "F6\nTab\nTab\nTab\nTab\nTab\n", "Esc\n", 650, "Help: backup", "Help: backup"},
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string DumpText(const ScreenDump& dump) {
  std::string text;
  for (const ShownObject& object : dump.objects)
    text += std::to_string(object.id) + ' ' + std::to_string(object.type) + ' ' + std::to_string(object.highlight) +
            ' ' + std::to_string(object.flag) + ' ' + object.text + '\n';
  return text;
}

// Where two pictures of one size differ: the box around the pixels, or "".
std::string DifferingBox(const ScreenPicture& a, const ScreenPicture& b) {
  int left = a.width, top = a.height, right = -1, bottom = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(a.At(x, y) == b.At(x, y))) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
      }
  if (right < 0) return "";
  return std::to_string(left) + "," + std::to_string(top) + " .. " + std::to_string(right) + "," + std::to_string(bottom);
}

std::string CaseScript(const HelpCase& c) {
  const std::string n = c.name;
  // Each picture before its dump: once the dump is there, so is the picture.
  return std::string(c.to) + "snap " + n + "-before.png\ndump " + n + "-before\nF1\nsnap " + n + "-help.png\ndump " + n +
         "-help\nEsc\nsnap " + n + "-after.png\ndump " + n + "-after\n" + c.back;
}

// The counts typed into with a help opened and closed between two digits,
// then the same digits without it.
constexpr const char* kTypingScript =
    "F4\nuntil not -----\ntype 1\nF1\nEsc\ntype 2\ndump typed-with-help\nEsc\n"
    "F4\nuntil not -----\ntype 1\ntype 2\ndump typed-plain\nEsc\n";

// The script goes on once the console has taken the unit's first two answers
// to the live page (it asks again only once an answer is in), so that the
// main screen shows the unit's values and keeps them while nothing changes.
void StartWhenLive(ConsoleSession& session, const std::string& script) {
  constexpr const char* kLivePoll = "RX 31 01 00 00 00 00 32";
  session.Start("await live\n" + script);
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kLivePoll).size() >= 3; }))
      << session.sim().Trace();
  session.Go("live");
}

void ExpectHelpShownAndScreenRestored(ConsoleSession& session, const HelpCase& c, bool english) {
  SCOPED_TRACE(c.name);
  const std::string n = c.name;
  const ScreenDump before = session.WaitForDump(n + "-before");
  const ScreenDump help = session.WaitForDump(n + "-help");
  const ScreenDump after = session.WaitForDump(n + "-after");
  ASSERT_FALSE(help.objects.size() < 2);
  EXPECT_EQ(Trimmed(help.objects[1].text), english ? c.english_title : c.dutch_title);
  EXPECT_TRUE(help.Shows(english ? "Esc or F1: back to the screen" : "Esc of F1: terug naar het scherm"));
  EXPECT_GE(help.objects.size(), 4u) << "the screen's lines";
  EXPECT_FALSE(help.objects[3].text.empty()) << DumpText(help);
  EXPECT_EQ(DumpText(after), DumpText(before));

  const ScreenPicture picture_before = ReadScreenPicture(session.SessionFile(n + "-before.png"));
  const ScreenPicture picture_help = ReadScreenPicture(session.SessionFile(n + "-help.png"));
  const ScreenPicture picture_after = ReadScreenPicture(session.SessionFile(n + "-after.png"));
  ASSERT_TRUE(picture_before.ok && picture_help.ok && picture_after.ok) << picture_before.error;
  EXPECT_NE(picture_help.rgb, picture_before.rgb) << "the help window is drawn";
  ASSERT_EQ(picture_after.width, picture_before.width);
  EXPECT_EQ(DifferingBox(picture_before, picture_after), "") << "every pixel back";
}

void RunHelpTour(ConsoleSession& session, bool english) {
  std::string script;
  for (const HelpCase& c : kCases) script += CaseScript(c);
  script += kTypingScript;
  StartWhenLive(session, script + "quit\n");
  for (const HelpCase& c : kCases) ExpectHelpShownAndScreenRestored(session, c, english);

  const ScreenDump with_help = session.WaitForDump("typed-with-help");
  const ScreenDump plain = session.WaitForDump("typed-plain");
  EXPECT_EQ(with_help.Find(kCountA).text, plain.Find(kCountA).text) << "the field and its cursor as they were";
  EXPECT_NE(Trimmed(plain.Find(kCountA).text), "-----");
  session.Finish();
}

TEST(HelpWindowE2E, F1ShowsEachScreensHelpAndEscPutsTheScreenBack) {
  ConsoleSession session;
  session.WriteProgram(0, 2500, "Appels");
  RunHelpTour(session, false);
}

TEST(HelpWindowE2E, InEnglishWithTheEnglishMessageFile) {
  ConsoleSession session;
  const std::string name = "ZELO_GB.MSG";
  test_support::WriteFileBytes(session.VxworkFile(name),
                               test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + name));
  session.WriteProgram(0, 2500, "Appels");
  RunHelpTour(session, true);
}

// The help texts are messages of the language files: the English file built
// with the console lists them.
TEST(HelpWindowE2E, TheBuiltEnglishFileListsTheHelpMessages) {
  test_support::TempDir dir;
  const pid_t pid = test_support::StartProgram(
      {ZELO_MSGC_BINARY, "--list", std::string(ZELO_MESSAGE_FILES_DIR) + "/ZELO_GB.MSG"}, {}, dir.file("out.txt"),
      dir.file("err.txt"));
  ASSERT_EQ(test_support::WaitForExit(pid, 20000), 0) << test_support::ReadFileText(dir.file("err.txt"));
  const std::string listed = "\n" + test_support::ReadFileText(dir.file("out.txt"));
  EXPECT_NE(listed.find("\n520\tEsc or F1: back to the screen\n"), std::string::npos);
  for (const HelpCase& c : kCases)
    EXPECT_NE(listed.find("\n" + std::to_string(c.title_number) + "\t" + c.english_title + "\n"), std::string::npos)
        << c.name;
}

}  // namespace
}  // namespace e2e
