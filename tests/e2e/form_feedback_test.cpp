// What the operator and the service engineer are told on the screen after
// an action, in the language in use: a wrong service password, "Toepassen"
// on the "Basis" and "Taal" tabs, a value outside its field's range (with
// the range as the field writes numbers), and the Info window after a
// configuration save made from it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"

namespace e2e {
namespace {

constexpr int kTitle = 327;

// Keys from the main screen: the Info window and the service password
// prompt; the configuration pages behind it; the "Basis" tab once the
// unit's values are in (its fields show "----" until then); the "Taal" tab.
const std::string kToPassword = "F3\nF5\n";
const std::string kToPages = kToPassword + "type trelok\nEnter\n";
// Config (1): machine number, year, lanes, then the reference weight.
const std::string kToReferenceWeight = kToPages + "Enter\nEnter\nEnter\n";
const std::string kToBasicSettings = std::string(kToBackupTab) + "Shift+Tab\nuntil not ----\n";
const std::string kToLanguageTab = "F6\nTab\nTab\nTab\n";

struct FeedbackCase {
  const char* name;
  // The message file named in save.vxw, with the three built files in the
  // working directory; empty for none at all (the built-in Dutch texts).
  std::string language;
  std::string keys;               // from the main screen to what is told
  std::vector<std::string> told;  // texts the screen shows then
  std::string then;               // keys after it
  std::vector<std::string> then_shown;
  std::vector<std::string> then_gone;
  // A message file that is there but cannot be read.
  std::string unreadable = "";
  // The unit's replies dropped, corrupted, cut short and noisy now and then.
  bool noisy_line = false;
  // Whether the keys save the machine configuration; no other case writes it.
  bool saves_config = false;
};

// save.vxw with no program and the language file named.
void WriteSavedLanguage(const ConsoleSession& session, const std::string& language_file) {
  std::vector<unsigned char> record(512, 0);
  for (std::size_t i = 0; i < language_file.size(); ++i) record[20 + i] = static_cast<unsigned char>(language_file[i]);
  test_support::WriteFileBytes(session.VxworkFile("save.vxw"), record);
}

void InstallMessageFiles(const ConsoleSession& session) {
  for (const char* name : {"ZELO_NL.MSG", "ZELO_GB.MSG", "ZELO_D.MSG"}) {
    const auto file = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + name);
    ASSERT_FALSE(file.empty()) << name;
    test_support::WriteFileBytes(session.VxworkFile(name), file);
  }
}

void ExpectShown(const ScreenDump& dump, const std::vector<std::string>& texts, bool shown) {
  for (const std::string& text : texts) {
    std::string all;
    for (const ShownObject& object : dump.objects) all += "\n  " + Trimmed(object.text);
    EXPECT_EQ(dump.Shows(text), shown) << '"' << text << "\" on the screen:" << all;
  }
}

void RunCase(const FeedbackCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> options = {"--production", "off", "--baud-pace"};
  if (c.noisy_line) options.insert(options.end(), {"--fault-rate", "0.05", "--seed", "11"});
  ConsoleSession session(options);
  session.WriteMachineConfig({});
  if (!c.language.empty()) {
    InstallMessageFiles(session);
    WriteSavedLanguage(session, c.language);
  }
  if (!c.unreadable.empty()) test_support::WriteFileBytes(session.VxworkFile(c.unreadable), {'Z', 'E', 'L', 'O'});
  const std::vector<unsigned char> config_before = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
  // The script goes on once the screen shows the first text expected (a key
  // may start work that runs on while the script is served, such as a write
  // to the unit); a text that never comes leaves the dump unwritten.
  auto until = [](const std::vector<std::string>& texts) {
    return texts.empty() ? std::string() : "until " + texts.front() + "\n";
  };
  session.Start("await go\n" + c.keys + until(c.told) + "dump told\n" + c.then + until(c.then_shown) +
                "dump then\nquit\n");
  WaitUntilLive(session);
  session.Go("go");
  // A dump not written is a text that never came (the script waits for it).
  const auto dump = [&](const std::string& name, const std::vector<std::string>& texts) {
    try {
      return session.WaitForDump(name, 40000);
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << "the screen never showed \"" << texts.front() << "\" (" << name << ")";
      return ScreenDump{};
    }
  };
  ExpectShown(dump("told", c.told), c.told, true);
  const ScreenDump then = dump("then", c.then_shown.empty() ? c.told : c.then_shown);
  ExpectShown(then, c.then_shown, true);
  ExpectShown(then, c.then_gone, false);
  session.Finish();
  EXPECT_EQ(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")) != config_before, c.saves_config);
}

// A password confirmed that is not the one is told in a box; once it is
// closed the Info window is back, as before. A prompt cancelled says
// nothing.
TEST(FormFeedbackE2E, AWrongServicePasswordIsToldAndTheInfoWindowComesBack) {
  const std::vector<FeedbackCase> cases = {
      {"Dutch", "", kToPassword + "type trelox\nEnter\n", {"Fout", "Wachtwoord onjuist"}, "Enter\n", {"Info"},
       {"Wachtwoord onjuist"}},
      {"English", "ZELO_GB.MSG", kToPassword + "type trelox\nEnter\n", {"Error", "Wrong password"}, "Enter\n",
       {"Info"}, {"Wrong password"}},
      {"German", "ZELO_D.MSG", kToPassword + "Enter\n", {"Fehler", "Passwort falsch"}, "Enter\n", {"Info"}, {}},
      {"cancelled", "", kToPassword + "type trelox\nEsc\n", {"Info"}, "", {"Info"}, {"Wachtwoord onjuist"}},
  };
  for (const FeedbackCase& c : cases) RunCase(c);
}

// F4 on "Basis" says on its line that the changed values went out (the
// first change typed afterwards clears it); F4 on "Taal" names the language
// it loaded, in that language, or says that it could not be loaded after
// the box of the file that is not there.
TEST(FormFeedbackE2E, ToepassenOnBasisAndTaalSaysWhatItDid) {
  const std::vector<FeedbackCase> cases = {
      {"Basis", "", kToBasicSettings + "type 045\nF4\n", {"Toegepast: gewijzigde waarden geschreven"},
       "Down\ntype 2\n", {"200"}, {"Toegepast: gewijzigde waarden geschreven"}},
      {"Basis on a noisy line", "", kToBasicSettings + "type 045\nF4\n", {"Toegepast: gewijzigde waarden geschreven"},
       "", {"0,45"}, {}, "", true},
      {"Basis in English", "ZELO_GB.MSG", kToBasicSettings + "Down\ntype 120\nF4\n",
       {"Applied: changed values written"}, "", {"120"}, {}},
      {"Taal: Nederlands again", "ZELO_NL.MSG", kToLanguageTab + "F4\n", {"Taal geladen: Nederlands"}, "", {}, {}},
      {"Taal: English", "ZELO_NL.MSG", kToLanguageTab + "Down\nEnter\nF4\n", {"Language loaded: English", "F4 Apply"},
       "", {}, {}},
      {"Taal: Deutsch", "ZELO_GB.MSG", kToLanguageTab + "Down\nDown\nEnter\nF4\n", {"Sprache geladen: Deutsch"}, "",
       {}, {}},
      {"Taal: a file that cannot be read", "ZELO_NL.MSG", kToLanguageTab + "Down\nEnter\nF4\n",
       {"ZELO_GB.MSG not found"}, "Enter\n", {"Taal niet geladen: English", "F4 Toepassen"}, {}, "ZELO_GB.MSG"},
  };
  for (const FeedbackCase& c : cases) RunCase(c);
}

// The box under "Invoer niet geldig" names the values the field takes,
// written as the field writes numbers: whole numbers, or the mask's
// decimals with the language's separator.
TEST(FormFeedbackE2E, AValueOutOfRangeIsRefusedWithTheRange) {
  const std::vector<FeedbackCase> cases = {
      {"whole number (Gewicht 1 product)", "", kToBasicSettings + "Down\ntype 600\nEnter\n",
       {"Fout", "Invoer niet geldig", "Toegestaan: 0 .. 500"}, "Enter\n", {"Basisinstellingen (vast)"},
       {"Toegestaan: 0 .. 500"}},
      {"decimals (IJkgewicht)", "", kToReferenceWeight + "type 9\nEnter\n",
       {"Fout", "Invoer niet geldig", "Toegestaan: 0,100 .. 5,000"}, "Enter\n", {"Config (1)"}, {}},
      {"decimals in English", "ZELO_GB.MSG", kToReferenceWeight + "type 9\nEnter\n",
       {"Error", "Invalid input", "Allowed: 0.100 .. 5.000"}, "Enter\n", {"Config (1)"}, {}},
  };
  for (const FeedbackCase& c : cases) RunCase(c);
}

// A reference weight saved on the pages opened from the Info window is the
// one the window shows when they close, without opening it again.
TEST(FormFeedbackE2E, TheInfoWindowShowsTheReferenceWeightJustSaved) {
  RunCase({"F2 on Config (1)", "", kToReferenceWeight + "type 2\nF2\n", {"Info", "2,000 kg"}, "", {"10"},
           {"5,000 kg"}, "", false, true});
}

}  // namespace
}  // namespace e2e
