// The keypad a finger types with, over the form it types into: it covers
// neither the field nor the form's buttons, stays where it opened while
// Enter takes the cursor on, empties a field by its "C", and when it
// closes the form is there again to the pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"
#include "console_session.h"
#include "live_page.h"
#include "screen_picture.h"
#include "touch_keys.h"

namespace e2e {
namespace {

std::string Steps(std::initializer_list<std::string> steps) { return Script(steps); }

// A rectangle of the 640 x 480 screen, its right and bottom edges outside.
struct Region {
  int left, top, right, bottom;
};
constexpr Region kWholeScreen{0, 0, 640, 480};

// How many pixels of the region differ between two pictures.
int Differing(const ScreenPicture& a, const ScreenPicture& b, Region region) {
  int differing = 0;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x)
      if (!(a.At(x, y) == b.At(x, y))) ++differing;
  return differing;
}

// The pictures a session wrote, read back; a failure names the one missing.
std::vector<ScreenPicture> Pictures(ConsoleSession& session, std::initializer_list<const char*> names) {
  std::vector<ScreenPicture> pictures;
  for (const char* name : names) {
    pictures.push_back(ReadScreenPicture(session.SessionFile(name)));
    EXPECT_TRUE(pictures.back().ok) << name << ": " << pictures.back().error;
  }
  return pictures;
}

// A form a finger types into on the keypad: how it is reached from the main
// screen, its first number field, the next one (where Enter goes), the
// keypad's place, and what the keypad must leave free (the field and the
// form's buttons).
struct KeypadForm {
  const char* name;
  std::vector<std::string> open;  // from the main screen
  std::string tap_field;
  int field_id;
  int next_field_id;
  NumberKeys keys;
  std::vector<Region> kept_free;
};

const KeypadForm kForms[] = {
    {"counts pop-up (F4)",
     {"tap 527 364"},
     "tap 353 197",
     304,
     305,
     kCountsKeys,
     {{325, 187, 383, 232}, {145, 290, 496, 311}}},  // both counts; F1, F2, F3
    {"configuration page 1",
     {"tap 389 364", "tap 375 354"},  // "F3 Info", "F5 Setup" (no password with Droog Test)
     "tap 352 152",
     365,
     361,
     kBuildYearKeys,
     {{324, 141, 382, 186}, {204, 360, 435, 409}}},  // "Bouwjaar", "Banen"; F2, F3, Ctrl+F1
};

// The keypad opened and closed by its Esc leaves the form as it was, to the
// pixel; opened again, "C", 150 typed and its Enter take the cursor on to the
// next field with the keypad where it was, and closed it leaves the form as
// it was but for the two fields.
TEST(TouchE2E, TheKeypadPutsBackTheFormItTypesInto) {
  for (const KeypadForm& form : kForms) {
    SCOPED_TRACE(form.name);
    ConsoleSession session;
    MachineSettings machine;
    machine.dry_test = true;
    session.WriteMachineConfig(machine);
    std::string script = "await go\n";
    for (const std::string& step : form.open) script += step + "\n";
    // The cursor put in the field first (the tap moves it there), the
    // keypad closed: the picture to come back to.
    script += Steps({form.tap_field, form.keys.Esc(), "wait 500", "snap before.png", form.tap_field, "snap open.png", form.keys.Esc(),
                     "snap closed.png", form.tap_field, form.keys.Clear(), form.keys.Typing("150"), form.keys.Enter(), "snap on.png",
                     "dump typed", form.keys.Esc(), "snap typed-closed.png", "Esc", "Esc", "quit"});
    session.Start(script);
    WaitUntilLive(session);
    session.Go("go");
    const ScreenDump typed = session.WaitForDump("typed");
    EXPECT_EQ(Trimmed(typed.Find(form.field_id).text), "150");
    EXPECT_EQ(typed.Find(form.next_field_id).highlight, 2) << "Enter took the cursor on";
    session.Finish();

    const std::vector<ScreenPicture> pictures =
        Pictures(session, {"before.png", "open.png", "closed.png", "on.png", "typed-closed.png"});
    ASSERT_FALSE(HasFailure());
    const ScreenPicture& before = pictures[0];
    const ScreenPicture& open = pictures[1];
    const ScreenPicture& closed = pictures[2];
    const ScreenPicture& on = pictures[3];
    const ScreenPicture& typed_closed = pictures[4];
    EXPECT_GT(Differing(before, open, kWholeScreen), 5000) << "no keypad was drawn";
    EXPECT_EQ(Differing(before, closed, kWholeScreen), 0) << "the keypad's Esc left the screen changed";
    for (const Region& region : form.kept_free)
      EXPECT_EQ(Differing(before, open, region), 0) << "the keypad covers " << region.left << ", " << region.top;
    // Where the keypad was open, it still is after the Enter.
    const Region keypad{form.keys.left, form.keys.top, form.keys.left + 228, form.keys.top + 120};
    EXPECT_EQ(Differing(open, on, keypad), 0) << "the keypad moved";
    // Closed after typing: only the two fields changed.
    const Region fields = form.kept_free[0];
    int outside_fields = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in_fields = x >= fields.left && x < fields.right && y >= fields.top && y < fields.bottom;
        if (!in_fields && !(before.At(x, y) == typed_closed.At(x, y))) ++outside_fields;
      }
    EXPECT_EQ(outside_fields, 0);
    EXPECT_GT(Differing(before, typed_closed, fields), 0) << "the typed count is not shown";
  }
}

// The prompts keep their buttons and their field free of the keypad: the
// access code's (the number keypad beside the field) and the service
// password's (the letter keyboard above the prompt).
TEST(TouchE2E, ThePromptsButtonsAndFieldStayFreeOfTheKeypad) {
  ConsoleSession session;
  MachineSettings machine;
  machine.machine_number = 4711;
  session.WriteMachineConfig(machine);
  session.Start(Steps({"await live", "tap 250 364", "tap 250 408", "tap 230 30", "tap 113 408", "tap 320 240",
                       "wait 300", "snap code-before.png", "tap 349 237", "snap code-open.png", "Esc", "wait 300",
                       "tap 54 30", "tap 250 408", "tap 389 364", "tap 415 354", "wait 300",
                       "snap password-before.png", "tap 327 246", "snap password-open.png", "Esc", "Esc", "quit"}),
                {}, {{"ZELO_SERVICE_PASSWORD", ""}});
  GoWhenLive(session);
  session.Finish();
  const std::vector<ScreenPicture> pictures = Pictures(
      session, {"code-before.png", "code-open.png", "password-before.png", "password-open.png"});
  ASSERT_FALSE(HasFailure());
  // The code's label and field, "F1 Help", "F2 Ok" and "F3 Annuleren".
  EXPECT_GT(Differing(pictures[0], pictures[1], kWholeScreen), 5000);
  EXPECT_EQ(Differing(pictures[0], pictures[1], {205, 226, 376, 248}), 0) << "the code's field is covered";
  EXPECT_EQ(Differing(pictures[0], pictures[1], {145, 290, 496, 311}), 0) << "the prompt's buttons are covered";
  // The password's text and field, "F1 Help", "F2 Ok" and "F3 Annuleren".
  EXPECT_GT(Differing(pictures[2], pictures[3], kWholeScreen), 5000);
  EXPECT_EQ(Differing(pictures[2], pictures[3], {205, 219, 436, 257}), 0) << "the password's field is covered";
  EXPECT_EQ(Differing(pictures[2], pictures[3], {145, 305, 496, 326}), 0) << "the prompt's buttons are covered";
}

// "C" empties the field: 123, "C" and 45 give 45, not 12345 or 453. A key
// typed on the keyboard still writes over the character under the cursor.
TEST(TouchE2E, TheKeypadsCEmptiesTheField) {
  const NumberKeys& keys = kCountsKeys;
  ConsoleSession session;
  session.Start(Steps({"await go", "tap 527 364", "tap 353 197", keys.Typing("123"), "dump typed", keys.Clear(),
                       "dump cleared", keys.Typing("45"), "dump retyped", "Down", "Up", "type 9", "dump overwritten", "Esc",
                       "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  EXPECT_EQ(Trimmed(session.WaitForDump("typed").Find(304).text), "123");
  EXPECT_EQ(session.WaitForDump("cleared").Find(304).text, "");
  EXPECT_EQ(Trimmed(session.WaitForDump("retyped").Find(304).text), "45");
  EXPECT_EQ(Trimmed(session.WaitForDump("overwritten").Find(304).text), "95");
  session.Finish();
}

// A tap on nothing a finger can act on is never silent: a frame flashes
// where it touched and is gone a moment later, the screen as it was. On an
// empty place, on a label, on the main screen behind the counts pop-up, and
// on "F4 Toepassen" of "Backup", drawn inactive there (the tab stays).
TEST(TouchE2E, ATapOnNothingFlashesWhereItTouched) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    int x, y;
    const char* still_shown;
  };
  const Case cases[] = {
      {"an empty place", {}, 600, 200, "F2 Hand / Auto"},
      {"a label", {}, 40, 212, "F2 Hand / Auto"},
      {"the screen behind a pop-up", {"tap 527 364"}, 113, 408, "Aantallen instellen"},
      {"F4 on Backup", {"tap 250 408", "tap 494 30"}, 527, 408, "Backup system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleSession session;
    std::string script = "await go\n";
    for (const std::string& step : c.before) script += step + "\n";
    const std::string tap = "tap " + std::to_string(c.x) + " " + std::to_string(c.y);
    script += Steps({"wait 500", "snap before.png", tap, "snap flash.png", "wait 800", "snap after.png", "dump after",
                     "quit"});
    session.Start(script);
    WaitUntilLive(session);
    session.Go("go");
    EXPECT_TRUE(session.WaitForDump("after").Shows(c.still_shown));
    session.Finish();
    const std::vector<ScreenPicture> pictures = Pictures(session, {"before.png", "flash.png", "after.png"});
    ASSERT_FALSE(HasFailure());
    const Region around{c.x - 12, c.y - 12, c.x + 13, c.y + 13};
    EXPECT_GT(Differing(pictures[0], pictures[1], around), 20) << "no flash";
    EXPECT_EQ(Differing(pictures[0], pictures[1], kWholeScreen), Differing(pictures[0], pictures[1], around))
        << "the flash reached beyond the tap";
    EXPECT_EQ(Differing(pictures[0], pictures[2], around), 0) << "the flash stayed";
  }
}

// Beside a pop-up over the main screen (Info, the counts), the main
// screen's function keys do nothing: they are drawn inactive, and live
// again when the pop-up closes.
TEST(TouchE2E, TheMainScreensKeysBesideAPopUpAreDrawnInactive) {
  ConsoleSession session;
  session.Start(Steps({"await go", "wait 300", "snap main.png", "tap 389 364", "wait 300", "snap info.png",
                       "tap 265 354", "wait 300", "snap main-again.png", "quit"}));
  WaitUntilLive(session);
  session.Go("go");
  session.Finish();
  const std::vector<ScreenPicture> pictures = Pictures(session, {"main.png", "info.png", "main-again.png"});
  ASSERT_FALSE(HasFailure());
  const Region f1_help{52, 352, 175, 377};
  EXPECT_GT(Differing(pictures[0], pictures[1], f1_help), 20) << "\"F1 Help\" beside Info looks live";
  EXPECT_EQ(Differing(pictures[0], pictures[2], f1_help), 0) << "\"F1 Help\" is not live again";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Every screen and pop-up has its "F1 Help", and a finger on it opens the
// screen's help: the main screen, the counts pop-up, Info, the service
// password's and the access code's prompts, the configuration pages, every
// tab of the options menu and the over-weight statistics.
TEST(TouchE2E, EveryScreensHelpIsReachedByFinger) {
  struct Case {
    const char* title;
    bool dry_test;  // no password, no access code
    std::vector<std::string> to_screen;
    const char* tap_help;
  };
  const Case cases[] = {
      {"Help: hoofdscherm", false, {}, "tap 113 364"},
      {"Help: aantallen instellen", false, {"tap 527 364"}, "tap 200 300"},
      {"Help: Info", false, {"tap 389 364"}, "tap 195 354"},
      {"Help: VXM - Wachtwoord", false, {"tap 389 364", "tap 415 354"}, "tap 200 315"},
      {"Help: configuratie", true, {"tap 389 364", "tap 415 354"}, "tap 244 398"},
      {"Help: programma wijzigen", false, {"tap 250 408"}, "tap 113 408"},
      {"Help: testen", false, {"tap 250 408", "tap 142 30"}, "tap 113 350"},
      {"Help: overgewicht statistiek", false, {"tap 250 408", "tap 142 30", "tap 527 350"}, "tap 155 329"},
      {"Help: ijken", false, {"tap 250 408", "tap 230 30"}, "tap 113 379"},
      {"Help: toegangscode", false, {"tap 250 364", "tap 250 408", "tap 230 30", "tap 113 408", "tap 320 240"},
       "tap 200 300"},
      {"Help: taal", false, {"tap 250 408", "tap 318 30"}, "tap 113 408"},
      {"Help: basis", false, {"tap 250 408", "tap 406 30"}, "tap 113 408"},
      {"Help: backup", false, {"tap 250 408", "tap 494 30"}, "tap 113 408"},
      {"Help: productie", false, {"tap 250 408", "tap 582 30"}, "tap 113 408"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleSession session;
    MachineSettings machine;
    machine.dry_test = c.dry_test;
    machine.machine_number = 4711;
    session.WriteMachineConfig(machine);
    std::string script = "await live\n";
    for (const std::string& step : c.to_screen) script += step + "\nwait 300\n";
    script += Steps({c.tap_help, "dump help", "quit"});
    session.Start(script, {}, {{"ZELO_SERVICE_PASSWORD", ""}});
    GoWhenLive(session);
    EXPECT_TRUE(session.WaitForDump("help", 30000).Shows(c.title));
    session.Finish();
  }
}

}  // namespace
}  // namespace e2e
