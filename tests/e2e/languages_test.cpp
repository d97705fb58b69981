// Languages through the real console: the language chosen at start-up, the
// "Taal" tab of the options menu relabelling the screens and remembering the
// choice across a restart, languages whose files are missing, a file that
// lacks a message, and a file that changes only the decimal separator.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "console_session.h"
#include "screen_picture.h"
#include "service/message_file_images.h"

namespace e2e {
namespace {

// Objects of the "Taal" tab: the six language buttons come first, in the
// order Nederlands, English, Deutsch, Français, Español, Polski.
constexpr int kAvailable = 171;

std::string Script(std::initializer_list<std::string> steps) {
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  return text;
}

// F6 opens the menu on "Wijzig"; three tabs on is "Taal". The bucket
// screens on the way send the unit a command on entry and hold the script's
// keys until it has gone out.
const std::initializer_list<std::string> kToLanguageTab = {"F6", "Tab", "Tab", "Tab"};

std::string WithLanguageTab(std::initializer_list<std::string> before, std::initializer_list<std::string> after) {
  std::string text = Script(before);
  text += Script(kToLanguageTab);
  return text + Script(after);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void InstallBuiltFile(const ConsoleSession& session, const std::string& name) {
  const std::vector<unsigned char> file = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + name);
  ASSERT_FALSE(file.empty()) << name;
  test_support::WriteFileBytes(session.VxworkFile(name), file);
}

void InstallSourceAs(const ConsoleSession& session, const std::string& name, const std::string& source) {
  message_file_test::WriteMessageFile(session.VxworkFile(name), source);
}

// save.vxw with no program and the language file named.
void WriteSavedLanguage(const ConsoleSession& session, const std::string& language_file) {
  std::vector<unsigned char> record(512, 0);
  for (std::size_t i = 0; i < language_file.size(); ++i) record[20 + i] = static_cast<unsigned char>(language_file[i]);
  test_support::WriteFileBytes(session.VxworkFile("save.vxw"), record);
}

std::string SavedLanguage(const ConsoleSession& session) {
  const std::vector<unsigned char> record = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  if (record.size() < 33) return "(no save file)";
  std::string name;
  for (std::size_t i = 20; i < 33 && record[i] != 0; ++i) name += static_cast<char>(record[i]);
  return name;
}

// Ids and highlights of the six language buttons.
std::vector<std::pair<int, int>> LanguageButtons(const ScreenDump& tab) {
  std::vector<std::pair<int, int>> buttons;
  for (std::size_t k = 0; k < 6; ++k) buttons.emplace_back(tab.objects.at(k).id, tab.objects.at(k).highlight);
  return buttons;
}

// Whether two screenshots show the same pixels in the band of the tab bar.
bool SameTabBar(const ScreenPicture& a, const ScreenPicture& b) {
  for (int y = 0; y < 42; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(a.At(x, y) == b.At(x, y))) return false;
  return true;
}

// The script goes on once this start of the console has taken the unit's
// first answer to the live page (it asks again only once the answer is in),
// so that every dump of the main screen shows live values. The unit's trace
// runs on over restarts: the polls are counted from the start, and each
// start waits for a signal of its own.
void StartWhenLive(ConsoleSession& session, const std::string& script) {
  constexpr const char* kLivePoll = "RX 31 01 00 00 00 00 32";
  const std::size_t before = session.sim().TraceLines(kLivePoll).size();
  const std::string live = "live-" + std::to_string(before);
  session.Start("await " + live + "\n" + script);
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kLivePoll).size() >= before + 2; }))
      << "the console never polled the live page twice:\n"
      << session.sim().Trace();
  session.Go(live);
}

// English chosen on the "Taal" tab relabels the tab itself at once (F4),
// the main screen, the options menu's pages and tab names; save.vxw keeps
// it, the next start comes up in English, and Nederlands brings the Dutch
// texts back.
TEST(LanguageTabE2E, EnglishRelabelsTheConsoleAndComesBackAfterARestart) {
  ConsoleSession session;
  for (const char* file : {"ZELO_NL.MSG", "ZELO_GB.MSG", "ZELO_D.MSG"}) InstallBuiltFile(session, file);
  WriteSavedLanguage(session, "ZELO_NL.MSG");
  session.WriteProgram(0, 2500, "Appels");
  StartWhenLive(session, WithLanguageTab({"dump main-nl"},
                                         {"dump tab-nl", "snap tab-nl.png", "Down", "Enter", "F4", "dump tab-en",
                                          "snap tab-en.png", "F2", "dump main-en", "F6", "Enter", "dump edit-en",
                                          "Esc", "quit"}));

  const ScreenDump main_nl = session.WaitForDump("main-nl");
  EXPECT_EQ(Trimmed(main_nl.Find(204).text), "F4 Aantallen");
  const ScreenDump tab_nl = session.WaitForDump("tab-nl");
  EXPECT_EQ(LanguageButtons(tab_nl), (std::vector<std::pair<int, int>>{
                                         {kAvailable, 2}, {kAvailable, 0}, {kAvailable, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(tab_nl.objects[3].text, "Fran\x87" "ais");
  // The dump file itself is UTF-8, as a person or a script reading it expects.
  EXPECT_NE(test_support::ReadFileText(session.SessionFile("tab-nl")).find("\tFran\xc3\xa7" "ais"), std::string::npos);
  EXPECT_EQ(Trimmed(tab_nl.Find(203).text), "F3 Annuleren");

  const ScreenDump tab_en = session.WaitForDump("tab-en");
  EXPECT_EQ(LanguageButtons(tab_en)[1], std::make_pair(kAvailable, 2));
  EXPECT_EQ(LanguageButtons(tab_en)[0], std::make_pair(kAvailable, 0));
  EXPECT_EQ(Trimmed(tab_en.Find(203).text), "F3 Cancel");
  EXPECT_EQ(Trimmed(tab_en.Find(204).text), "F4 Apply");

  const ScreenDump main_en = session.WaitForDump("main-en");
  EXPECT_EQ(Trimmed(main_en.Find(204).text), "F4 Counts");
  EXPECT_EQ(Trimmed(main_en.Find(206).text), "F6 Options");
  EXPECT_EQ(Trimmed(main_en.Find(132).text), "Page 1 of 9");
  EXPECT_EQ(Trimmed(main_en.Find(179).text), "Avg. overweight [g]:");
  EXPECT_EQ(Trimmed(main_en.Find(125).text), "0.000 kg");
  const ScreenDump edit_en = session.WaitForDump("edit-en");
  EXPECT_EQ(Trimmed(edit_en.Find(186).text), "Button text:");
  EXPECT_EQ(Trimmed(edit_en.Find(204).text), "F4 Save");
  EXPECT_EQ(edit_en.Find(134).text, "02.500");  // the target weight with the English separator
  session.Finish();
  EXPECT_EQ(SavedLanguage(session), "ZELO_GB.MSG");
  EXPECT_FALSE(SameTabBar(ReadScreenPicture(session.SessionFile("tab-nl.png")),
                          ReadScreenPicture(session.SessionFile("tab-en.png"))));

  // The next start comes up in English; Nederlands is chosen again.
  StartWhenLive(session, WithLanguageTab({"dump restarted"}, {"dump tab-restarted", "Enter", "F4", "snap tab-back.png",
                                                              "F2", "dump main-back", "quit"}));
  EXPECT_EQ(Trimmed(session.WaitForDump("restarted").Find(204).text), "F4 Counts");
  EXPECT_EQ(LanguageButtons(session.WaitForDump("tab-restarted"))[1], std::make_pair(kAvailable, 2));
  const ScreenDump main_back = session.WaitForDump("main-back");
  EXPECT_EQ(Trimmed(main_back.Find(204).text), "F4 Aantallen");
  EXPECT_EQ(Trimmed(main_back.Find(132).text), "Pagina 1 van 9");
  EXPECT_EQ(Trimmed(main_back.Find(125).text), "0,000 kg");
  session.Finish();
  EXPECT_EQ(SavedLanguage(session), "ZELO_NL.MSG");
  EXPECT_TRUE(SameTabBar(ReadScreenPicture(session.SessionFile("tab-nl.png")),
                         ReadScreenPicture(session.SessionFile("tab-back.png"))));
}

// A second language that lacks message 273 leaves the English title of the
// validation box; its 274 replaces the body.
TEST(LanguageTabE2E, SecondFileWithoutMessage273KeepsTheEnglishTitle) {
  ConsoleSession session;
  InstallBuiltFile(session, "ZELO_GB.MSG");
  InstallSourceAs(session, "ZELO_D.MSG", "274\tEingabe ung\xC3\xBCltig\n");
  WriteSavedLanguage(session, "ZELO_GB.MSG");
  // Belt speed 150 is out of range: F2 on the opened program is refused.
  session.WriteProgram(0, 2500, "Appels");
  std::vector<unsigned char> program = test_support::ReadFileBytes(session.VxworkFile("PRG_00.USR"));
  program.at(29) = 150;
  test_support::WriteFileBytes(session.VxworkFile("PRG_00.USR"), program);
  // English is in use and has the cursor; Deutsch is the next one.
  StartWhenLive(session, WithLanguageTab({}, {"Down", "Enter", "F2", "F6", "Enter", "F2", "dump box",
                                              "Enter", "Esc", "quit"}));
  const ScreenDump box = session.WaitForDump("box");
  EXPECT_TRUE(box.Shows("Error"));
  EXPECT_TRUE(box.Shows("Eingabe ung\x81ltig"));
  session.Finish();
  EXPECT_EQ(SavedLanguage(session), "ZELO_D.MSG");
}

// Without a language in save.vxw the console's own language, Dutch, is
// loaded and remembered when its file is there (a fresh installation has
// every message file), else the first message file of the directory listing.
TEST(StartupLanguageE2E, DutchOrElseTheFirstListedFileIsLoadedAndStored) {
  struct Case {
    std::vector<std::string> files;
    const char* f4_text;
    const char* stored;
  };
  const Case cases[] = {
      {{"ZELO_D.MSG", "ZELO_GB.MSG", "ZELO_NL.MSG"}, "F4 Aantallen", "ZELO_NL.MSG"},
      {{"ZELO_GB.MSG", "ZELO_D.MSG"}, "F4 St\x81" "ckzahl", "ZELO_D.MSG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ConsoleSession session;
    for (const std::string& file : c.files) InstallBuiltFile(session, file);
    StartWhenLive(session, Script({"dump main", "quit"}));
    EXPECT_EQ(Trimmed(session.WaitForDump("main").Find(204).text), c.f4_text);
    session.Finish();
    EXPECT_EQ(SavedLanguage(session), c.stored);
  }
}

// A language named in save.vxw whose file is missing is reported in a box
// once the display runs; the Dutch texts stay and the name is kept.
TEST(StartupLanguageE2E, MissingNamedFileIsReportedAndTheDutchTextsStay) {
  ConsoleSession session;
  InstallBuiltFile(session, "ZELO_GB.MSG");
  WriteSavedLanguage(session, "ZELO_F.MSG");
  session.Start(Script({"dump box", "Enter", "dump main", "quit"}));
  const ScreenDump box = session.WaitForDump("box");
  EXPECT_TRUE(box.Shows("Fout"));
  EXPECT_TRUE(box.Shows("ZELO_F.MSG not found"));
  EXPECT_EQ(Trimmed(session.WaitForDump("main").Find(204).text), "F4 Aantallen");
  const test_support::ConsoleRun run = session.Finish();
  EXPECT_EQ(run.output.find("not found"), std::string::npos) << "shown in the box, not on the text output";
  EXPECT_EQ(SavedLanguage(session), "ZELO_F.MSG");
}

// Up and Down move only over languages whose files are there, round the
// list; F3 leaves without loading; F2 with no language pressed just closes.
TEST(LanguageTabE2E, LanguagesWithoutTheirFileCannotBeReached) {
  ConsoleSession session;
  InstallBuiltFile(session, "ZELO_NL.MSG");
  // In use: a file of no language of the tab, so no button starts pressed.
  InstallBuiltFile(session, "ZELO_GB.MSG");
  test_support::WriteFileBytes(session.VxworkFile("ZELO_X.MSG"),
                               test_support::ReadFileBytes(session.VxworkFile("ZELO_NL.MSG")));
  WriteSavedLanguage(session, "ZELO_X.MSG");
  StartWhenLive(session, WithLanguageTab({}, {"dump first", "Down", "Down", "Enter", "dump round", "Up", "Enter",
                                              "dump back", "F3", "dump main-after-f3"}) +
                             WithLanguageTab({}, {"dump again", "F2", "dump main-after-f2", "quit"}));
  const std::vector<std::pair<int, int>> none_pressed = {{kAvailable, 0}, {kAvailable, 0}, {0, 0},
                                                         {0, 0},          {0, 0},          {0, 0}};
  EXPECT_EQ(LanguageButtons(session.WaitForDump("first")), none_pressed);
  // From Nederlands two down is Nederlands again: Deutsch to Polski are
  // skipped.
  EXPECT_EQ(LanguageButtons(session.WaitForDump("round")),
            (std::vector<std::pair<int, int>>{{kAvailable, 2}, {kAvailable, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(LanguageButtons(session.WaitForDump("back")),
            (std::vector<std::pair<int, int>>{{kAvailable, 0}, {kAvailable, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(Trimmed(session.WaitForDump("main-after-f3").Find(204).text), "F4 Aantallen");
  EXPECT_EQ(LanguageButtons(session.WaitForDump("again")), none_pressed);
  EXPECT_EQ(Trimmed(session.WaitForDump("main-after-f2").Find(204).text), "F4 Aantallen");
  session.Finish();
  EXPECT_EQ(SavedLanguage(session), "ZELO_X.MSG");
}

// What the "Taal" tab shows of the message files: a language without its
// file is greyed (type 26) with the reason beside it and the directory
// searched under the buttons; F4 with nothing to choose, or no language
// pressed, says why. A file named in lower case is found as start-up finds
// it, and can be chosen.
TEST(LanguageTabE2E, LanguagesWithoutAFileAreGreyedWithTheReasonAndNamesMatchInAnyCase) {
  constexpr int kButton = 0;
  constexpr int kGreyButton = 26;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // built file, name in vxwork
    const char* saved;
    std::initializer_list<std::string> keys;  // on the tab, after "dump tab"
    std::vector<int> types;
    std::vector<std::string> file_lines_after;
    bool directory_line;
    // The lines of the box the keys dump as "box" ("DIR" for the directory
    // searched); none when they dump no box.
    std::vector<std::string> box;
    const char* f3_after;
    const char* fault_rate;  // of the simulated unit's replies, or nullptr
  };
  const std::vector<std::string> none_dutch = {
      "Geen taalbestand: ZELO_NL.MSG", "Geen taalbestand: ZELO_GB.MSG", "Geen taalbestand: ZELO_D.MSG",
      "Geen taalbestand: ZELO_F.MSG",  "Geen taalbestand: ZELO_E.MSG",  "Geen taalbestand: ZELO_PL.MSG"};
  const Case cases[] = {
      {"no message files", {}, "", {"F4", "dump box", "Enter"},
       {kGreyButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton}, none_dutch, true,
       {"Geen taal te kiezen:", "geen taalbestand (*.MSG) in", "DIR"}, "F3 Annuleren", nullptr},
      {"English as zelo_gb.msg",
       {{"ZELO_NL.MSG", "ZELO_NL.MSG"}, {"ZELO_GB.MSG", "zelo_gb.msg"}},
       "ZELO_NL.MSG",
       {"Down", "Enter", "F4"},
       {kButton, kButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton},
       {"ZELO_NL.MSG", "zelo_gb.msg", "No language file: ZELO_D.MSG", "No language file: ZELO_F.MSG",
        "No language file: ZELO_E.MSG", "No language file: ZELO_PL.MSG"},
       true, {}, "F3 Cancel", "0.15"},
      {"English pressed after start-up took zelo_gb.msg", {{"ZELO_GB.MSG", "zelo_gb.msg"}}, "", {"Enter", "F4"},
       {kGreyButton, kButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton},
       {"No language file: ZELO_NL.MSG", "zelo_gb.msg", "No language file: ZELO_D.MSG",
        "No language file: ZELO_F.MSG", "No language file: ZELO_E.MSG", "No language file: ZELO_PL.MSG"},
       true, {}, "F3 Cancel", nullptr},
      {"files there, none pressed",
       {{"ZELO_NL.MSG", "ZELO_NL.MSG"}, {"ZELO_NL.MSG", "ZELO_X.MSG"}},
       "ZELO_X.MSG",
       {"F4", "dump box", "Enter"},
       {kButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton, kGreyButton},
       {"ZELO_NL.MSG", "Geen taalbestand: ZELO_GB.MSG", "Geen taalbestand: ZELO_D.MSG",
        "Geen taalbestand: ZELO_F.MSG", "Geen taalbestand: ZELO_E.MSG", "Geen taalbestand: ZELO_PL.MSG"},
       true, {"Kies eerst een taal", "met Enter, dan F4"}, "F3 Annuleren", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> simulator = {"--production", "off", "--baud-pace"};
    if (c.fault_rate != nullptr) simulator.insert(simulator.end(), {"--fault-rate", c.fault_rate, "--seed", "7"});
    ConsoleSession session(simulator);
    for (const auto& [built, name] : c.files) {
      const std::vector<unsigned char> file =
          test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + built);
      ASSERT_FALSE(file.empty()) << built;
      test_support::WriteFileBytes(session.VxworkFile(name), file);
    }
    if (*c.saved != '\0') WriteSavedLanguage(session, c.saved);
    std::string script = WithLanguageTab({}, {"dump tab"}) + Script(c.keys) + Script({"dump after", "quit"});
    session.Start(script);
    const ScreenDump tab = session.WaitForDump("tab");
    const ScreenDump box = !c.box.empty() ? session.WaitForDump("box") : ScreenDump{};
    const ScreenDump after = session.WaitForDump("after");
    const test_support::ConsoleRun run = session.Finish();
    EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(tab.objects.at(k).type, c.types[k]) << k;
      EXPECT_EQ(tab.objects.at(k).id, c.types[k] == kButton ? kAvailable : 0) << k;
      // The reason (or the file found) beside each button, in the language
      // of the tab after the keys.
      EXPECT_EQ(Trimmed(after.objects.at(10 + k).text), c.file_lines_after[k]) << k;
    }
    // Start-up's language is the one pressed, whatever the case of its name.
    if (std::string(c.name) == "English pressed after start-up took zelo_gb.msg") {
      EXPECT_EQ(tab.objects.at(1).highlight, 2);
    }
    const std::string directory = session.RootFile("vxwork");
    EXPECT_EQ(tab.Find(173).text.find(directory) != std::string::npos, c.directory_line) << tab.Find(173).text;
    for (const std::string& line : c.box) EXPECT_TRUE(box.Shows(line == "DIR" ? directory : line)) << line;
    EXPECT_EQ(Trimmed(after.Find(203).text), c.f3_after);
  }
}

// ---------------------------------------------- a file of one message: 184

// Every object of two dumps, the second being the first with each decimal
// comma (between two digits) a point. Returns how many objects differ.
int ExpectOnlyDecimalSeparatorChanged(const ScreenDump& comma, const ScreenDump& point) {
  EXPECT_EQ(comma.objects.size(), point.objects.size());
  int changed = 0;
  for (std::size_t i = 0; i < comma.objects.size() && i < point.objects.size(); ++i) {
    std::string expected = comma.objects[i].text;
    for (std::size_t k = 1; k + 1 < expected.size(); ++k)
      if (expected[k] == ',' && std::isdigit(static_cast<unsigned char>(expected[k - 1])) &&
          std::isdigit(static_cast<unsigned char>(expected[k + 1])))
        expected[k] = '.';
    EXPECT_EQ(Trimmed(point.objects[i].text), Trimmed(expected)) << "object " << comma.objects[i].id;
    if (Trimmed(point.objects[i].text) != Trimmed(comma.objects[i].text)) ++changed;
  }
  return changed;
}

TEST(SeparatorFileE2E, MessageFileOfOnlyTheSeparatorChangesTheDecimalCommasAndNothingElse) {
  const std::string script = Script({"dump main", "F6", "Enter", "dump edit", "Esc", "quit"});
  std::vector<ScreenDump> main;
  std::vector<ScreenDump> edit;
  for (bool with_file : {false, true}) {
    SCOPED_TRACE(with_file ? "with the file" : "without a file");
    ConsoleSession session;
    if (with_file) InstallSourceAs(session, "ZELO_GB.MSG", "# only the separator\n184\t.\n");
    session.WriteProgram(0, 2500, "Appels");
    StartWhenLive(session, script);
    main.push_back(session.WaitForDump("main"));
    edit.push_back(session.WaitForDump("edit"));
    session.Finish();
  }
  // The two weight displays and the button of program 01.
  EXPECT_EQ(ExpectOnlyDecimalSeparatorChanged(main[0], main[1]), 3);
  EXPECT_EQ(Trimmed(main[1].Find(126).text), "0.000 kg");
  EXPECT_EQ(Trimmed(main[1].Find(101).text), "01  2.500 kg");
  EXPECT_GE(ExpectOnlyDecimalSeparatorChanged(edit[0], edit[1]), 4);  // weight, times, limits
  EXPECT_EQ(edit[1].Find(134).text, "02.500");
}

// Pixels of the colour in the box (both corners included).
int CountIn(const ScreenPicture& picture, const Colour& colour, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (picture.At(x, y) == colour) ++count;
  return count;
}

// Seven tabs of 90 pixels ran past the 640-pixel screen: "Production" and
// "Produktion" lost their last letters under the menu's right edge. The
// tabs narrow to fit, and a long name moves left inside its tab: the last
// tab's name is drawn, and nothing is drawn between its tab and the edge.
TEST(LanguageTabE2E, TheLastTabsNameStaysInsideTheMenuInEveryLanguage) {
  for (const char* file : {"ZELO_NL.MSG", "ZELO_GB.MSG", "ZELO_D.MSG"}) {
    SCOPED_TRACE(file);
    ConsoleSession session;
    InstallBuiltFile(session, file);
    WriteSavedLanguage(session, file);
    session.Start("F6\nsnap tabs.png\nEsc\nquit\n");
    session.Finish();
    const ScreenPicture tabs = ReadScreenPicture(session.SessionFile("tabs.png"));
    ASSERT_TRUE(tabs.ok) << tabs.error;
    // The name's row, 29 to 36; the last tab ends at 626, the menu's
    // bevel begins at 637.
    EXPECT_GT(CountIn(tabs, kBlack, 540, 29, 624, 36), 40);
    EXPECT_EQ(CountIn(tabs, kBlack, 628, 29, 636, 36), 0);
  }
}

// "IJkeenheid (e):" on Config (2) is longer than the room left of the other
// fields; its field stands further right, so that no part of the label lies
// under the field's white box.
TEST(LanguageTabE2E, TheScaleIntervalsLabelIsNotCoveredByItsField) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.Start("F3\nF5\ntype trelok\nEnter\nPgDn\ndump page\nsnap page.png\nF3\nEsc\nquit\n");
  EXPECT_EQ(Trimmed(session.WaitForDump("page").Find(481).text), "IJkeenheid (e):");
  session.Finish();
  const ScreenPicture page = ReadScreenPicture(session.SessionFile("page.png"));
  ASSERT_TRUE(page.ok) << page.error;
  // The label's last characters, "e):", on the page's grey.
  EXPECT_GT(CountIn(page, kBlack, 300, 316, 337, 323), 20);
  EXPECT_EQ(CountIn(page, kWhite, 300, 312, 338, 327), 0);
}

}  // namespace
}  // namespace e2e
