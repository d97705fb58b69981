// The console by finger alone, against the simulated unit: taps in the key
// script ("tap X Y" on the 640 x 480 screen) start a program and answer its
// question, switch hand/automatic, open the options menu and change tabs,
// choose a bucket and act on it, put the cursor in a field, and open and
// close the help. A finger lifted off its button and a tap on nothing do
// nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"
#include "console_session.h"
#include "frame_lines.h"
#include "live_page.h"
#include "record/production_store.h"
#include "screen_picture.h"
#include "touch_keys.h"

namespace e2e {
namespace {

constexpr int kProgramName = 130;
constexpr int kProgramNumber = 133;
constexpr int kHandAutoButton = 202;
constexpr int kWeightField = 134;
constexpr int kLimitField = 136;

// Places of the 640 x 480 screen, in the middle of what they name.
constexpr const char* kTapF1 = "tap 113 364";
constexpr const char* kTapF2 = "tap 250 364";
constexpr const char* kTapF6 = "tap 250 408";
constexpr const char* kTapProgram5 = "tap 365 183";     // main screen, program button 05
constexpr const char* kTapYes = "tap 270 310";          // the question's "Ja" (three lines of text)
constexpr const char* kTapNo = "tap 370 310";           // and its "Nee"
constexpr const char* kTapTabWijzig = "tap 54 30";      // the options menu's first tab
constexpr const char* kTapTabTesten = "tap 142 30";     // the second
constexpr const char* kTapTabTaal = "tap 318 30";       // the fourth
constexpr const char* kTapEditProgram5 = "tap 445 183";  // "Wijzig", program button 05
constexpr const char* kTapLimitField = "tap 230 159";   // "Wijzig", the limit tolerance's field
constexpr const char* kTapBucket3 = "tap 100 143";      // bucket screens, bucket 3's button
constexpr const char* kTapTestF5 = "tap 113 379";       // test screen, "F5 Aan"

bool OnMainScreen(const ScreenDump& dump) { return dump.Has(kProgramNumber) && dump.Shows("F2 Hand / Auto"); }

std::string Steps(std::initializer_list<std::string> steps) { return Script(steps); }

// Two dumps show the same objects, looks and texts.
void ExpectSameScreen(const ScreenDump& before, const ScreenDump& after) {
  ASSERT_EQ(before.objects.size(), after.objects.size());
  for (std::size_t i = 0; i < before.objects.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(before.objects[i].id) + " at " + std::to_string(i));
    EXPECT_EQ(before.objects[i].id, after.objects[i].id);
    EXPECT_EQ(before.objects[i].type, after.objects[i].type);
    EXPECT_EQ(before.objects[i].highlight, after.objects[i].highlight);
    EXPECT_EQ(before.objects[i].flag, after.objects[i].flag);
    EXPECT_EQ(before.objects[i].text, after.objects[i].text);
  }
}

// The program's button asks; "Nee" starts nothing, "Ja" starts it as Alt+0+5
// does. On a clean and on a noisy line.
TEST(TouchE2E, AProgramStartsByItsButtonAndTheQuestionsYes) {
  for (const bool noisy : {false, true}) {
    SCOPED_TRACE(noisy ? "noisy line" : "clean line");
    std::vector<std::string> options = {"--production", "off", "--baud-pace"};
    if (noisy) options.insert(options.end(), {"--fault-rate", "0.05", "--seed", "11"});
    ConsoleSession session(options);
    session.WriteProgram(4, 1250, "Kaas 500g");
    session.Start(Steps({"await go", kTapProgram5, "dump asked", kTapNo, "dump declined", kTapProgram5, kTapYes,
                         "dump started", "await go-end", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    const ScreenDump asked = session.WaitForDump("asked");
    EXPECT_TRUE(asked.Shows("Programma 05"));
    EXPECT_TRUE(asked.Shows("opstarten?"));
    EXPECT_FALSE(OnMainScreen(asked));
    const ScreenDump declined = session.WaitForDump("declined");
    EXPECT_TRUE(OnMainScreen(declined));
    EXPECT_NE(declined.Find(kProgramNumber).text, "05.");
    EXPECT_EQ(declined.Find(105).highlight, 0);
    const ScreenDump started = session.WaitForDump("started");
    EXPECT_EQ(started.Find(kProgramNumber).text, "05.");
    EXPECT_EQ(Trimmed(started.Find(kProgramName).text), "Kaas 500g");
    EXPECT_EQ(started.Find(105).highlight, 2);
    // The unit is told of the choice, and asks for the program.
    EXPECT_TRUE(test_support::WaitUntil(20000, [&] {
      return !session.sim().TraceLines(ReceivedCommand(14, 9, 1)).empty() &&
             !session.sim().TraceLines("RX 32 01 00 00").empty();
    })) << session.sim().Trace();
    session.Go("go-end");
    session.Finish();
  }
}

// F2 by finger: the button is drawn pressed while the finger is on it (its
// state, the highlight, stays the unit's); lifted off it, nothing is sent;
// lifted on it, the switch to hand operation goes to the unit.
TEST(TouchE2E, HandAutoByTheF2ButtonAndADragOffSendsNothing) {
  ConsoleSession session;
  session.Start(Steps({"await go", "press 250 364", "snap pressed.png", "dump pressed", "release 250 420",
                       "snap let-go.png", "dump let-go", kTapF2, "await answered", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_EQ(session.WaitForDump("pressed").Find(kHandAutoButton).highlight, 0);
  EXPECT_EQ(session.WaitForDump("let-go").Find(kHandAutoButton).highlight, 0);
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
    return !session.sim().TraceLines(ReceivedCommand(13, 9, 11)).empty();
  })) << session.sim().Trace();
  session.Go("answered");
  session.Finish();
  EXPECT_EQ(session.sim().TraceLines(ReceivedCommand(13, 9, 11)).size(), 1u) << "the drag sent the switch";

  // A point of the button's face below its text.
  const ScreenPicture pressed = ReadScreenPicture(session.SessionFile("pressed.png"));
  const ScreenPicture let_go = ReadScreenPicture(session.SessionFile("let-go.png"));
  ASSERT_TRUE(pressed.ok) << pressed.error;
  ASSERT_TRUE(let_go.ok) << let_go.error;
  EXPECT_EQ(Describe(let_go.At(300, 372)), Describe(kLightGrey));
  EXPECT_NE(Describe(pressed.At(300, 372)), Describe(kLightGrey));
  EXPECT_EQ(Describe(pressed.At(300, 180)), Describe(let_go.At(300, 180))) << "only the button changed";
}

// F6 opens the options menu; a finger on a tab goes straight to it; F1 by
// finger opens the help and a finger anywhere on it closes it.
TEST(TouchE2E, TheOptionsMenusTabsAndTheHelpByFinger) {
  ConsoleSession session;
  session.Start(Steps({"await go", kTapF6, "dump wijzig", kTapTabTaal, "dump taal", kTapTabWijzig, "dump wijzig-again",
                       "Esc", "dump main", kTapF1, "dump help", "tap 320 240", "dump after-help", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump wijzig = session.WaitForDump("wijzig");
  EXPECT_TRUE(wijzig.Has(kWeightField));
  EXPECT_FALSE(OnMainScreen(wijzig));
  const ScreenDump taal = session.WaitForDump("taal");
  EXPECT_FALSE(taal.Has(kWeightField));
  EXPECT_TRUE(taal.Shows("F4 Toepassen")) << "not the language tab";
  EXPECT_TRUE(session.WaitForDump("wijzig-again").Has(kWeightField));
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("main")));
  EXPECT_TRUE(session.WaitForDump("help").Shows("Help: hoofdscherm"));
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("after-help")));
  session.Finish();
}

// The halves of the "(PgUp en PgDown ...)" line turn the program pages back
// and on, as PgUp and PgDown do, round from the first to the last.
TEST(TouchE2E, TheHalvesOfThePagingLineTurnThePages) {
  ConsoleSession session;
  session.Start(Steps({"await go", "tap 540 320", "dump on", "tap 380 320", "tap 380 320", "dump back", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_EQ(session.WaitForDump("on").Find(132).text, "Pagina 2 van 9");
  EXPECT_EQ(session.WaitForDump("back").Find(132).text, "Pagina 9 van 9");
  session.Finish();
}

// On "Taal" a finger on a language chooses it, as Enter on it does, and
// "F4 Toepassen" by finger loads it.
TEST(TouchE2E, ALanguageIsChosenAndAppliedByFinger) {
  ConsoleSession session;
  for (const char* file : {"ZELO_NL.MSG", "ZELO_GB.MSG"}) session.InstallMessageFile(file);
  session.WriteSaveFile("PRG_00.USR", false, 0, "ZELO_NL.MSG");
  session.Start(Steps({"await go", kTapF6, kTapTabTaal, "tap 320 100", "dump chosen", "tap 527 408", "dump applied",
                       "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump chosen = session.WaitForDump("chosen");
  ASSERT_GE(chosen.objects.size(), 2u);
  EXPECT_EQ(chosen.objects[0].highlight, 0) << "Nederlands";
  EXPECT_EQ(chosen.objects[1].highlight, 2) << "English";
  EXPECT_EQ(Trimmed(chosen.Find(204).text), "F4 Toepassen");
  EXPECT_EQ(Trimmed(session.WaitForDump("applied").Find(204).text), "F4 Apply");
  session.Finish();
}

// On "Backup" a finger on an entry asks first, on "Nee", with what it
// overwrites: "Nee" by finger (or Enter on the question) copies nothing and
// the console goes on; "Ja" runs the entry as Enter and "Ja" do: the same
// batch file, the same end.
TEST(TouchE2E, ABackupEntryByFingerAsksAndRunsOnlyOnJa) {
  struct Run {
    int exit_code = -1;
    std::string batch;
  };
  std::vector<Run> runs;
  // The fifth tab, then "Backup programma's" (the second entry).
  const std::string by_keys = std::string(kToBackupTab) + "Down\nEnter\ndump asked\nEnter\ndump declined\n" +
                              "await checked\nEnter\nLeft\nEnter\nquit\n";
  const std::string by_finger = Steps({kTapF6, "tap 494 30", "tap 290 100", "dump asked", kTapNo, "dump declined",
                                       "await checked", "tap 290 100", kTapYes, "quit"});
  for (const std::string& script : {by_keys, by_finger}) {
    SCOPED_TRACE(script);
    ConsoleSession session;
    session.Start(script, {"-n"});
    const ScreenDump asked = session.WaitForDump("asked");
    for (const char* line : {"Backup programma's", "Programma's naar A: de programma's",
                             "die daar staan worden overschreven.", "De console sluit af. Doorgaan?", "Ja", "Nee"})
      EXPECT_TRUE(asked.Shows(line)) << line;
    const ScreenDump declined = session.WaitForDump("declined");
    EXPECT_FALSE(declined.Shows("De console sluit af. Doorgaan?"));
    EXPECT_TRUE(declined.Shows("Backup programma's")) << "the tab is still shown";
    EXPECT_FALSE(test_support::FileExists(session.RootFile("BIN/Temp.bat"))) << "\"Nee\" wrote the batch file";
    session.Go("checked");
    Run run;
    run.exit_code = session.Finish().exit_code;
    run.batch = test_support::ReadFileText(session.RootFile("BIN/Temp.bat"));
    runs.push_back(run);
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].batch.empty());
  EXPECT_EQ(runs[0].exit_code, 19);
  EXPECT_EQ(runs[1].batch, runs[0].batch);
  EXPECT_EQ(runs[1].exit_code, runs[0].exit_code);
}

// On the 800 x 600 screen every place is 1.25 times as far: F6 and the
// "Taal" tab by finger there.
TEST(TouchE2E, OnTheLargeScreenTheTapsScaleWithIt) {
  ConsoleSession session;
  session.Start(Steps({"await go", "tap 250 408", "dump small-place", "tap 312 510", "dump wijzig", "tap 397 37",
                       "dump taal", "quit"}),
                {"-8"});
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("small-place"))) << "the small screen's F6 is no button here";
  EXPECT_TRUE(session.WaitForDump("wijzig").Has(kWeightField));
  const ScreenDump taal = session.WaitForDump("taal");
  EXPECT_FALSE(taal.Has(kWeightField));
  EXPECT_TRUE(taal.Shows("F4 Toepassen"));
  session.Finish();
}

// On "Wijzig" a program button opens the program and a finger on a field
// puts the cursor there; a tap on nothing, here and on the main screen,
// changes nothing on the screen.
TEST(TouchE2E, AFieldTakesTheCursorByFingerAndATapOnNothingDoesNothing) {
  ConsoleSession session;
  session.WriteProgram(4, 1250, "Kaas 500g");
  session.Start(Steps({"await go", "dump main-before", "tap 5 5", "tap 100 250", "tap 600 200", "tap 620 470",
                       "dump main-after", kTapF6, kTapEditProgram5, "dump opened", kTapLimitField, "dump focused",
                       "tap 600 300", "tap 17 60", "tap 300 440", "dump form-after", "Esc", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  ExpectSameScreen(session.WaitForDump("main-before"), session.WaitForDump("main-after"));
  const ScreenDump opened = session.WaitForDump("opened");
  EXPECT_EQ(Trimmed(opened.Find(kProgramName).text), "Kaas 500g");
  EXPECT_EQ(opened.Find(kProgramName).highlight, 2) << "the cursor starts on the first field";
  const ScreenDump focused = session.WaitForDump("focused");
  EXPECT_EQ(focused.Find(kProgramName).highlight, 0);
  EXPECT_EQ(focused.Find(kLimitField).highlight, 2);
  ExpectSameScreen(focused, session.WaitForDump("form-after"));
  session.Finish();
}

// In hand operation, the test screen by its tab: a finger on bucket 3's
// button puts the cursor there, and "F5 Aan" by finger switches that bucket
// on, as Down, Down and F5 do.
TEST(TouchE2E, ABucketChosenByFingerIsTheOneItsKeysActOn) {
  ConsoleSession session;
  session.Start(kHandOperation +
                Steps({kTapF6, kTapTabTesten, kTapBucket3, kTapTestF5, "await answered", "dump on", "quit"}));
  GoWhenLive(session);
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
    return !session.sim().TraceLines(ReceivedCommand(13, 0, 2)).empty();
  })) << session.sim().Trace();
  session.Go("answered");
  const ScreenDump on = session.WaitForDump("on");
  EXPECT_TRUE(on.Shows("F5 Aan"));
  session.Finish();
  EXPECT_EQ(CommandsReceived(session, {"RX 31 0D 00"}), std::vector<std::string>{ReceivedCommand(13, 0, 2)});
}

// A weight typed on the keypad that a finger on the field opens, and saved
// by "F2 Ok": the program file holds what the same keys typed on the
// keyboard give, and not what it held before.
TEST(TouchE2E, AWeightTypedOnTheKeypadIsSavedAsTheKeyboardsWouldBe) {
  // The weight field (134) of "Wijzig" and the keypad that opens for it.
  constexpr const char* kTapWeightField = "tap 230 111";
  const std::string by_keyboard = "type 2,5\nEnter";
  const NumberKeys& keys = kProgramWeightKeys;
  const std::string by_finger =
      keys.Typing("2") + "\n" + keys.Separator() + "\n" + keys.Typing("5") + "\n" + keys.Enter();
  std::vector<std::vector<unsigned char>> saved;
  std::vector<unsigned char> before;
  for (const std::string& typing : {by_keyboard, by_finger}) {
    SCOPED_TRACE(typing);
    ConsoleSession session;
    session.WriteProgram(4, 1250, "Kaas 500g");
    before = test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR"));
    session.Start(Steps({"await go", kTapF6, kTapEditProgram5, kTapWeightField, typing, "dump typed",
                         "tap 250 408", "dump saved", "Esc", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    const ScreenDump typed = session.WaitForDump("typed");
    EXPECT_EQ(typed.Find(kWeightField).highlight, 0) << "Enter moved the cursor on";
    session.WaitForDump("saved");
    session.Finish();
    saved.push_back(test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR")));
  }
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_NE(saved[1], before) << "nothing was typed";
}

// With the fingers alone the service password opens the configuration
// pages: "F3 Info", "F5 Setup", a finger on the password field and the
// letters of the built-in password on the keyboard that opens under it. Its
// "Esc" closes the keyboard alone; a finger on the field opens it again.
TEST(TouchE2E, TheServicePasswordTypedOnTheLetterKeyboardOpensThePages) {
  constexpr int kTitle = 327;
  constexpr int kPasswordField = 410;
  const LetterKeys& keys = kPasswordKeys;
  ConsoleSession session;
  session.Start(Steps({"await go", "tap 389 364", "tap 375 354", "snap before.png", "tap 327 246",
                       keys.Typing("TRELOK"), "dump typed", "snap open.png", keys.Esc(), "dump closed",
                       "snap closed.png", "tap 327 246", keys.Enter(), "dump pages", "Esc", "Esc", "quit"}),
                {}, {{"ZELO_SERVICE_PASSWORD", ""}});
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump typed = session.WaitForDump("typed");
  EXPECT_EQ(Trimmed(typed.Find(kTitle).text), "VXM - Wachtwoord");
  EXPECT_EQ(typed.Find(kPasswordField).text, "******") << "the prompt shows stars only";
  const ScreenDump closed = session.WaitForDump("closed");
  EXPECT_EQ(Trimmed(closed.Find(kTitle).text), "VXM - Wachtwoord");
  EXPECT_EQ(closed.Find(kPasswordField).text, "******");
  EXPECT_EQ(Trimmed(session.WaitForDump("pages").Find(kTitle).text), "Config (1)");
  session.Finish();

  // Where the keyboard lay, above the field, the screen is as it was.
  const ScreenPicture before = ReadScreenPicture(session.SessionFile("before.png"));
  const ScreenPicture open = ReadScreenPicture(session.SessionFile("open.png"));
  const ScreenPicture closed_picture = ReadScreenPicture(session.SessionFile("closed.png"));
  ASSERT_TRUE(before.ok && open.ok && closed_picture.ok);
  int differing = 0;
  for (int y = 42; y < 218; ++y)
    for (int x = 188; x < 636; ++x) {
      if (!(open.At(x, y) == before.At(x, y))) ++differing;
      ASSERT_EQ(Describe(closed_picture.At(x, y)), Describe(before.At(x, y))) << x << ", " << y;
    }
  EXPECT_GT(differing, 10000) << "the keyboard was drawn there";
}

// The keyboard's last row types the code page's accented capitals: a name
// typed there is the one the same letters typed on a keyboard give (code
// page 437 bytes in the program file), shown as typed.
TEST(TouchE2E, AccentedCapitalsOnTheLetterKeyboardAreTheCodePagesLetters) {
  constexpr const char* kTapNameField = "tap 288 63";
  const LetterKeys& keys = kProgramNameKeys;
  const std::string name = "K\x8ESE-\xE1\x90";  // KÄSE-ßÉ
  std::vector<std::vector<unsigned char>> saved;
  for (const std::string& typing : {"type " + name, keys.Typing(name)}) {
    SCOPED_TRACE(typing);
    ConsoleSession session;
    session.WriteProgram(4, 2500, "Kaas 500g");
    session.Start(Steps({"await go", kTapF6, kTapEditProgram5, kTapNameField, typing, "dump typed", "tap 527 408",
                         "dump saved", "Esc", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_EQ(session.WaitForDump("typed").Find(kProgramName).text.substr(0, name.size()), name);
    session.WaitForDump("saved");
    session.Finish();
    saved.push_back(test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR")));
  }
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1], saved[0]);
  const std::string file(saved[0].begin(), saved[0].end());
  EXPECT_NE(file.find(name + "0g"), std::string::npos) << "the name is stored as typed";
}

// A program name typed on the letter keyboard under the name field of
// "Wijzig" and saved by "F4 Opslaan": the program file holds what the same
// keys typed on the keyboard give, and not what it held before.
TEST(TouchE2E, ANameTypedOnTheLetterKeyboardIsSavedAsTheKeyboardsWouldBe) {
  constexpr const char* kTapNameField = "tap 288 63";
  const LetterKeys& keys = kProgramNameKeys;
  std::vector<std::vector<unsigned char>> saved;
  std::vector<unsigned char> before;
  // The keys typed, then the taps on a quiet line and on a noisy one.
  const std::vector<std::string> noisy = {"--fault-rate", "0.05", "--seed", "11"};
  const std::pair<std::string, std::vector<std::string>> runs[] = {
      {"type KAAS 12", {}}, {keys.Typing("KAAS 12"), {}}, {keys.Typing("KAAS 12"), noisy}};
  for (const auto& [typing, options] : runs) {
    SCOPED_TRACE(typing + (options.empty() ? "" : " (noisy line)"));
    ConsoleSession session(options);
    session.WriteProgram(4, 2500, "Kaas 500g");  // a weight the form takes
    before = test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR"));
    session.Start(Steps({"await go", kTapF6, kTapEditProgram5, kTapNameField, typing, "dump typed", "tap 527 408",
                         "dump saved", "Esc", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_EQ(Trimmed(session.WaitForDump("typed").Find(kProgramName).text), "KAAS 120g");
    EXPECT_FALSE(session.WaitForDump("saved").Shows("Invoer niet geldig"));
    session.Finish();
    saved.push_back(test_support::ReadFileBytes(session.VxworkFile("PRG_04.USR")));
  }
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_EQ(saved[2], saved[0]);
  EXPECT_NE(saved[1], before) << "nothing was typed";
}


// Places of the calibration screen ("IJken") and what opens over it.
constexpr const char* kTapTabIJken = "tap 230 30";       // the options menu's third tab
constexpr const char* kTapCalF3 = "tap 389 379";         // "F3 Annuleren"
constexpr const char* kTapCalF5 = "tap 113 408";         // "F5 Gain 1"
constexpr const char* kTapCalF6 = "tap 251 408";         // "F6 Nulpunt"
constexpr const char* kTapCalF8 = "tap 527 408";         // "F8 IJken"
constexpr const char* kTapAnywhere = "tap 320 240";      // closes the notice of the code
constexpr const char* kTapCodeField = "tap 349 237";     // the access code's field
constexpr const char* kTapCodeCancel = "tap 440 300";    // "F3 Annuleren" of the prompt, under the keypad
constexpr const char* kTapYesOf2Lines = "tap 270 298";   // "Ja" of a question of two lines
constexpr const char* kTapOkOf1Line = "tap 320 286";     // "Ok" of a message of one line
constexpr const char* kTapOkOf2Lines = "tap 320 298";    // and of two lines
// The keypad beside the access code's field.
const NumberKeys& kCodeKeys = kAccessCodeKeys;

constexpr int kCalibrateButton = 208;
constexpr int kCodeField = 331;

// The unit's commands the calibration screen sends: converter counts asked
// for, card zero, gain 1 and card gain, the cycle started. On a noisy line a
// command whose answer was lost goes again: repeats in a row count once.
std::vector<std::string> CalibrationCommands(ConsoleSession& session) {
  std::vector<std::string> commands =
      CommandsReceived(session, {"RX 31 0D 01", "RX 31 0D 07", "RX 31 07", "RX 31 0D 06", "RX 31 0D 02", "RX 31 0E 02"});
  commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
  return commands;
}

// The calibration screen by finger alone, as its keys drive it: hand
// operation by "F2", "F6 Opties", the "IJken" tab, bucket 3's button, "F6
// Nulpunt" and "Ja"; then "F8 IJken": the code shown in a notice that a
// finger closes, the code's field, the machine number typed on the number
// keypad and its Enter; "Ja", "Ok" on the empty bucket, "Ok" on placing the
// weight and on the report. On a clean and on a noisy line.
TEST(TouchE2E, TheCalibrationCycleBehindTheAccessCodeByFingerAlone) {
  for (const bool noisy : {false, true}) {
    SCOPED_TRACE(noisy ? "noisy line" : "clean line");
    std::vector<std::string> options = {"--production", "off", "--baud-pace", "--calibration-wait-ms", "0"};
    if (noisy) options.insert(options.end(), {"--fault-rate", "0.05", "--seed", "17"});
    ConsoleSession session(options);
    MachineSettings machine;
    machine.machine_number = 4711;
    session.WriteMachineConfig(machine);
    session.Start(Steps({"await live", kTapF2, kTapF6, kTapTabIJken, kTapBucket3, kTapCalF6, "dump zero-asked",
                         kTapYesOf2Lines, kTapCalF8, "dump notice", kTapAnywhere, "dump prompt", kTapCodeField,
                         kCodeKeys.Typing("4711"), "dump typed", kCodeKeys.Enter(), "dump asked", kTapYesOf2Lines,
                         "dump empty", kTapOkOf1Line, "await go-place", "dump place", kTapOkOf2Lines,
                         "await go-report", "dump report", kTapOkOf2Lines, "wait 500", "dump after", "quit"}));
    GoWhenLive(session);
    const ScreenDump zero_asked = session.WaitForDump("zero-asked");
    for (const char* line : {"Bepaling kaartnulpunt met lege bak", "Wilt u van weegbak 3 het", "kaartnulpunt instellen?"})
      EXPECT_TRUE(zero_asked.Shows(line)) << line;
    EXPECT_TRUE(session.WaitForDump("notice").Shows("Code = 4711"));
    const ScreenDump prompt = session.WaitForDump("prompt");
    EXPECT_TRUE(prompt.Shows("Toegangscode invoeren"));
    EXPECT_EQ(prompt.Find(kCodeField).highlight, 2);
    EXPECT_EQ(prompt.Find(kCodeField).text, "");
    EXPECT_EQ(session.WaitForDump("typed").Find(kCodeField).text, "****");
    FollowCalibrationCycleOfBucket3(session);
    session.Finish();
    // Converter counts on entry; card zero and the cycle, each once, for
    // bucket 3.
    EXPECT_EQ(CalibrationCommands(session),
              (std::vector<std::string>{ReceivedCommand(13, 1, 3), ReceivedCommand(13, 7, 2),
                                        ReceivedCommand(13, 2, 2)}));
  }
}

// The ways out by finger: a wrong code (the number with a leading zero) is
// refused; the keypad's "Esc" closes the keypad alone and the prompt's "F3
// Annuleren" cancels, with the keypad open or closed. Each leaves the screen
// as it was, sends nothing, and the next "F5 Gain 1" asks for the code again.
TEST(TouchE2E, AWrongOrCancelledAccessCodeByFingerLeavesTheScreenUsable) {
  struct Case {
    const char* name;
    std::string steps;  // on the code's prompt, the keypad open
  };
  const Case cases[] = {
      {"a wrong code", kCodeKeys.Typing("04711") + "\n" + kCodeKeys.Enter()},
      {"the keypad's Esc, then F3", kCodeKeys.Typing("4711") + "\n" + kCodeKeys.Esc() + "\ndump keypad-closed\n" +
                                        kTapCodeCancel},
      {"F3 beside the keypad", kCodeKeys.Typing("4711") + "\n" + kTapCodeCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    MachineSettings machine;
    machine.machine_number = 4711;
    session.WriteMachineConfig(machine);
    session.Start(Steps({"await live", kTapF2, kTapF6, kTapTabIJken, kTapCalF5, kTapAnywhere, kTapCodeField,
                         c.steps, "wait 500", "dump after", kTapCalF5, "dump asked-again", kTapAnywhere,
                         kTapCodeCancel, "quit"}));
    GoWhenLive(session);
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_TRUE(after.Has(kCalibrateButton));
    EXPECT_FALSE(after.Shows("Toegangscode invoeren"));
    EXPECT_FALSE(after.Shows("Gain 1"));
    EXPECT_TRUE(session.WaitForDump("asked-again").Shows("Code = 4711"));
    session.Finish();
    if (c.steps.find("keypad-closed") != std::string::npos) {
      const ScreenDump closed = session.WaitForDump("keypad-closed");
      EXPECT_TRUE(closed.Shows("Toegangscode invoeren"));
      EXPECT_EQ(closed.Find(kCodeField).text, "****");
    }
    EXPECT_TRUE(CommandsReceived(session, {"RX 31 07", "RX 31 0D 06", "RX 31 0D 07", "RX 31 0D 02"}).empty());
  }
}

// "F3 Annuleren" breaks the cycle's wait off as Esc does: after "Ok" on
// placing the weight, the report that calibration was broken off; nothing
// is sent but the cycle's start. The menu is left by finger through the
// "Wijzig" tab and its "F2 Ok" (F2 and F3 do nothing on "IJken").
TEST(TouchE2E, F3BreaksTheCalibrationCyclesWaitOff) {
  ConsoleSession session({"--production", "off", "--baud-pace", "--calibration-wait-ms", "0"});
  MachineSettings machine;
  machine.dry_test = true;  // no access code here
  session.WriteMachineConfig(machine);
  session.Start(Steps({"await live", kTapF2, kTapF6, kTapTabIJken, kTapCalF8, kTapYesOf2Lines, kTapOkOf1Line,
                       "await go-place", kTapOkOf2Lines, "wait 1500", kTapCalF3, "wait 300", "dump end",
                       kTapOkOf2Lines, "wait 500", "dump after", kTapTabWijzig, "tap 251 408", "dump main",
                       "quit"}));
  GoWhenLive(session);
  ASSERT_TRUE(WaitForBucketStateOnLine(session, 1, 18));
  session.Go("go-place");
  const ScreenDump end = session.WaitForDump("end");
  for (const char* line : {"Rapport", "IJken afgebroken, verwijer", " ijkgewicht uit weegbak 1"})
    EXPECT_TRUE(end.Shows(line)) << line;
  EXPECT_TRUE(session.WaitForDump("after").Has(kCalibrateButton));
  EXPECT_TRUE(OnMainScreen(session.WaitForDump("main")));
  session.Finish();
  EXPECT_EQ(CommandsReceived(session, {"RX 31 0D 02", "RX 31 0E 02"}),
            (std::vector<std::string>{ReceivedCommand(13, 2, 0)}));
}

// The counts pop-up ("F4 Aantallen") by finger: a finger on "Aantal A"
// opens the number keypad, 123 and its Enter go on to "Aantal B", 456, and
// "F2 Ok": both counts reach the unit, lane B first, and the main screen
// shows them, as the same keys typed do.
TEST(TouchE2E, TheCountsAreSetOnTheNumberKeypad) {
  constexpr int kToPackA = 117;
  constexpr int kToPackB = 118;
  // The keypad stays where it opened when Enter takes it on to "Aantal B".
  const NumberKeys& keys_a = kCountsKeys;
  const NumberKeys& keys_b = kCountsKeys;
  ConsoleSession session({"--production", "off", "--baud-pace"});
  session.Start(Steps({"await go", "tap 527 364", "dump opened", "tap 353 197", keys_a.Typing("123"), keys_a.Enter(),
                       keys_b.Typing("456"), "dump typed", "tap 320 300", "await written", "dump main", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_TRUE(session.WaitForDump("opened").Shows("Aantallen instellen"));
  const ScreenDump typed = session.WaitForDump("typed");
  EXPECT_EQ(Trimmed(typed.Find(304).text), "123");
  EXPECT_EQ(Trimmed(typed.Find(305).text), "456");
  EXPECT_EQ(typed.Find(305).highlight, 2) << "Enter took the cursor on";
  EXPECT_TRUE(test_support::WaitUntil(
      30000, [&] { return PolledOnAfter(session.sim().Trace(), ReceivedCommand(17, 1, 0, 123), 5); }))
      << session.sim().Trace();
  session.Go("written");
  const ScreenDump main = session.WaitForDump("main");
  EXPECT_EQ(Trimmed(main.Find(kToPackA).text), "123");
  EXPECT_EQ(Trimmed(main.Find(kToPackB).text), "456");
  session.Finish();
  const std::string trace = session.sim().Trace();
  ASSERT_NE(trace.find(ReceivedCommand(17, 2, 0, 456)), std::string::npos);
  EXPECT_LT(trace.rfind(ReceivedCommand(17, 2, 0, 456)), trace.find(ReceivedCommand(17, 1, 0, 123)));
}

// Seven finished runs in the production record: two pages of the
// "Productie" tab's list of runs.
void WriteSevenRuns(ConsoleSession& session) {
  std::string error;
  auto store = record::ProductionStore::Open(session.VxworkFile("production.db"),
                                             record::ProductionStore::Access::Write, error);
  ASSERT_TRUE(store) << error;
  for (int i = 0; i < 7; ++i) {
    record::RunRow run;
    run.program = 3;
    run.name = "Kaas 500g";
    run.started_ms = 1'700'000'000'000 + 3'600'000LL * i;
    run.set_weight_g = 500;
    run.nominal_g = 500;
    const std::optional<int64_t> id = store->StartRun(run);
    ASSERT_TRUE(id);
    ASSERT_TRUE(store->EndRun(*id, run.started_ms + 1'800'000));
  }
}

// A check box ticks by a finger on its words as on the small box: "Lbs" and
// "Losb" on "Config (3)", whose words stand right of their boxes, and
// "Optelgeheugen:" on "Wijzig", whose words stand left of its box; a second
// tap takes the tick away again, and the box beside it never moves.
TEST(TouchE2E, ACheckBoxTicksByAFingerOnItsWords) {
  constexpr int kLbs = 445;
  constexpr int kLosb = 392;
  constexpr int kAccumulation = 461;
  constexpr const char* kTapLbsWords = "tap 352 128";
  constexpr const char* kTapLosbWords = "tap 232 128";
  constexpr const char* kTapAccumulationWords = "tap 40 88";
  ConsoleSession session;
  MachineSettings machine;
  machine.dry_test = true;  // the pages without the password
  session.WriteMachineConfig(machine);
  session.WriteProgram(4, 1250, "Kaas 500g");
  session.Start(Steps({"await go", "tap 389 364", "tap 375 354", "tap 250 100", "dump page3", kTapLbsWords,
                       "dump lbs", kTapLosbWords, "dump losb", kTapLbsWords, kTapLosbWords, "dump page3-back",
                       "Esc", "Esc", kTapF6, kTapEditProgram5, "dump form", kTapAccumulationWords,
                       "dump accumulation", kTapAccumulationWords, "dump form-back", "Esc", "Esc", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  const ScreenDump page3 = session.WaitForDump("page3");
  ASSERT_TRUE(page3.Shows("Config (3)"));
  const ScreenDump lbs = session.WaitForDump("lbs");
  EXPECT_NE(lbs.Find(kLbs).flag, page3.Find(kLbs).flag);
  EXPECT_EQ(lbs.Find(kLosb).flag, page3.Find(kLosb).flag);
  const ScreenDump losb = session.WaitForDump("losb");
  EXPECT_NE(losb.Find(kLosb).flag, page3.Find(kLosb).flag);
  EXPECT_EQ(losb.Find(kLbs).flag, lbs.Find(kLbs).flag);
  const ScreenDump page3_back = session.WaitForDump("page3-back");
  EXPECT_EQ(page3_back.Find(kLbs).flag, page3.Find(kLbs).flag);
  EXPECT_EQ(page3_back.Find(kLosb).flag, page3.Find(kLosb).flag);
  const ScreenDump form = session.WaitForDump("form");
  ASSERT_EQ(Trimmed(form.Find(kProgramName).text), "Kaas 500g");
  EXPECT_NE(session.WaitForDump("accumulation").Find(kAccumulation).flag, form.Find(kAccumulation).flag);
  EXPECT_EQ(session.WaitForDump("form-back").Find(kAccumulation).flag, form.Find(kAccumulation).flag);
  session.Finish();
}

// Pages that PgUp and PgDown turn, turned by finger: the over-weight
// statistics' text (the halves of its box), the configuration pages (the
// halves of their title) and the runs of "Productie" (the halves of their
// list). Each goes on a page, back, and back again (round, where the pages
// go round).
TEST(TouchE2E, PagesTurnByFingerAsByPgUpAndPgDown) {
  struct Case {
    const char* name;
    void (*setup)(ConsoleSession&);
    std::vector<std::string> to_first_page;  // from the main screen
    std::string tap_on;
    std::string tap_back;
    // What the pages show first (a text beginning so): on, back, back again.
    const char* shown[3];
  };
  const Case cases[] = {
      {"over-weight statistics",
       nullptr,
       {kTapF6, kTapTabTesten, "tap 527 350", "tap 375 329"},  // "F4 Statistiek", "F3 Tekst"
       "tap 450 230",
       "tap 200 230",
       {"van:00020 tot 025 ", "van:00000 tot 001 ", "van:00000 tot 001 "}},
      {"configuration pages",
       nullptr,
       {"tap 389 364", "tap 375 354"},  // "F3 Info", "F5 Setup" (no password with Droog Test)
       "tap 400 100",
       "tap 250 100",
       {"Config (2)", "Config (1)", "Config (3)"}},
      {"runs of the production record",
       WriteSevenRuns,
       {kTapF6, "tap 582 30"},  // the "Productie" tab
       "tap 450 360",
       "tap 150 360",
       {"2/2", "1/2", "1/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    MachineSettings machine;
    machine.dry_test = true;
    session.WriteMachineConfig(machine);
    if (c.setup != nullptr) c.setup(session);
    std::string script = "await go\n";
    for (const std::string& step : c.to_first_page) script += step + "\n";
    script += Steps({c.tap_on, "dump on", c.tap_back, "dump back", c.tap_back, "dump back-again", "Esc", "Esc",
                     "quit"});
    session.Start(script);
    WaitUntilLive(session);
    session.Go("go");
    const char* names[] = {"on", "back", "back-again"};
    for (int i = 0; i < 3; ++i) {
      const ScreenDump page = session.WaitForDump(names[i]);
      EXPECT_TRUE(std::any_of(page.objects.begin(), page.objects.end(),
                              [&](const ShownObject& object) { return Trimmed(object.text).rfind(c.shown[i], 0) == 0; }))
          << names[i];
    }
    session.Finish();
  }
}

// The keys "Testen" has no button for (Alt+F5 to Alt+F8) are buttons of its
// help: a finger on "F1 Help", then on "Alt+F5", switches every bucket on as
// Alt+F5 typed does, on a noisy line too; the help is gone and the screen
// shows the buckets on.
TEST(TouchE2E, TheTestScreensKeysWithoutButtonsAreButtonsOfItsHelp) {
  const std::vector<std::string> clean = {"--production", "off", "--baud-pace"};
  const std::vector<std::string> noisy = {"--production", "off", "--baud-pace", "--fault-rate", "0.05", "--seed", "9"};
  const std::pair<std::string, std::vector<std::string>> runs[] = {
      {"Alt+F5", clean}, {"tap 113 350\ndump help\ntap 72 327", clean}, {"tap 113 350\ndump help\ntap 72 327", noisy}};
  for (const auto& [typing, options] : runs) {
    SCOPED_TRACE(typing.substr(0, 12) + (options == noisy ? " (noisy line)" : ""));
    ConsoleSession session(options);
    session.Start(kHandOperation + Steps({kTapF6, kTapTabTesten, typing, "await sent", "dump after", "quit"}));
    GoWhenLive(session);
    if (typing != "Alt+F5") {
      EXPECT_TRUE(session.WaitForDump("help").Shows("Alt+F5"));
    }
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] {
      return !session.sim().TraceLines(ReceivedCommand(7, 14, 0)).empty();
    })) << session.sim().Trace();
    session.Go("sent");
    const ScreenDump after = session.WaitForDump("after");
    EXPECT_FALSE(after.Shows("Help: testen"));
    EXPECT_TRUE(after.Shows("F5 Aan"));
    session.Finish();
    std::vector<std::string> actions = CommandsReceived(session, {"RX 31 07"});
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());
    EXPECT_EQ(actions, std::vector<std::string>{ReceivedCommand(7, 14, 0)});
  }
}

// With "Test Info" on, the halves of the test value's line on "Testen"
// choose the value before and the value after, as Alt and digits choose
// one: the unit is told the same values in the same order as by the keys,
// on a noisy line too, and the screen shows the last.
TEST(TouchE2E, TheHalvesOfTheTestValuesLineChooseTheValueBeforeAndAfter) {
  constexpr int kTestValueNumber = 125;
  const std::vector<std::string> clean = {"--production", "off", "--baud-pace"};
  const std::vector<std::string> noisy = {"--production", "off", "--baud-pace", "--fault-rate", "0.05", "--seed", "3"};
  const std::string by_keys =
      "Alt+1\naltup\nuntil Sollgewicht\nAlt+2\naltup\nuntil Living tijd\nAlt+1\naltup\nuntil Sollgewicht";
  const std::string by_finger = "tap 250 322\nuntil Sollgewicht\ntap 250 322\nuntil Living tijd\ntap 100 322\nuntil Sollgewicht";
  const std::pair<std::string, std::vector<std::string>> runs[] = {
      {by_keys, clean}, {by_finger, clean}, {by_finger, noisy}};
  for (const auto& [typing, options] : runs) {
    SCOPED_TRACE(typing.substr(0, 12) + (options == noisy ? " (noisy line)" : ""));
    ConsoleSession session(options);
    MachineSettings machine;
    machine.test_info = true;
    session.WriteMachineConfig(machine);
    session.Start(Steps({"await go", kTapF6, kTapTabTesten, "until Istgewicht (ALT 0-9)", typing, "dump last", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_EQ(Trimmed(session.WaitForDump("last", 60000).Find(kTestValueNumber).text), "1");
    session.Finish();
    std::vector<std::string> chosen = CommandsReceived(session, {"RX 31 11"});
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{ReceivedCommand(17, 9, 0, 0), ReceivedCommand(17, 9, 0, 1),
                                                ReceivedCommand(17, 9, 0, 2), ReceivedCommand(17, 9, 0, 1)}));
  }
}

// "Ctrl+F1 Zenden" on the configuration pages saves them and sends them to
// the unit as Ctrl+F1 does: the build year typed on the keypad and the
// button give the file and the words that the keys give, on a noisy line
// too.
TEST(TouchE2E, TheSendButtonOfTheConfigurationPagesIsCtrlF1) {
  const LetterKeys& password = kPasswordKeys;
  const NumberKeys& year = kBuildYearKeys;
  const std::string by_keyboard = "F3\nF5\ntype trelok\nEnter\nDown\ntype 2003\nCtrl+F1";
  const std::string by_finger = Steps({"tap 389 364", "tap 375 354", "tap 327 246", password.Typing("TRELOK"),
                                       password.Enter(), "tap 352 152", year.Typing("2003"), "tap 319 398"});
  const std::vector<std::string> clean = {"--production", "off", "--baud-pace"};
  const std::vector<std::string> noisy = {"--production", "off", "--baud-pace", "--fault-rate", "0.05", "--seed", "5"};
  const std::pair<std::string, std::vector<std::string>> runs[] = {
      {by_keyboard, clean}, {by_finger, clean}, {by_finger, noisy}};
  std::vector<std::vector<unsigned char>> files;
  std::vector<std::vector<std::string>> words;
  for (const auto& [typing, options] : runs) {
    SCOPED_TRACE(typing.substr(0, 12) + (options == noisy ? " (noisy line)" : ""));
    ConsoleSession session(options);
    session.WriteMachineConfig({});
    session.Start(Steps({"await go", typing, "dump sending", "await sent", "Esc", "F2", "quit"}));
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_EQ(Trimmed(session.WaitForDump("sending").Find(327).text), "Sending");
    ASSERT_TRUE(test_support::WaitUntil(90000, [&] {
      return session.sim().TraceLines("RX 31 12").size() >= 41 &&
             PolledOnAfter(session.sim().Trace(), "RX 31 12", 2);
    })) << session.sim().Trace();
    session.Go("sent");
    session.Finish();
    files.push_back(test_support::ReadFileBytes(session.VxworkFile("mach.cfg")));
    std::vector<std::string> sent = session.sim().TraceLines("RX 31 12");
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    words.push_back(sent);
  }
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0][17] | files[0][18] << 8, 2003);
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(words[1], words[0]);
  EXPECT_EQ(words[2], words[0]);
}

}  // namespace
}  // namespace e2e
