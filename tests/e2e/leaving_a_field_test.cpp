// Every form with checked fields leaves a field by the same rule: a value
// that fails its check keeps the cursor in the field, whichever way it is
// left. Up, the key that some forms once let out unchecked, is tried on each
// form in one console run, the forms visited one after another. (The access
// prompts and the counts pop-up have no field with a check: any value typed
// there may be left.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bucket_screen_steps.h"
#include "console_runs.h"
#include "console_session.h"

namespace e2e {
namespace {

struct FormCase {
  std::string name;
  std::string open_keys;   // from the main screen until the form is open
  std::string field_keys;  // to the field, and an invalid value typed into it
  int field = 0;           // its object id
  std::string invalid;     // what it shows then
  std::string close_keys;  // back to the main screen
};

const std::vector<FormCase> kForms = {
    // "Snelheids Tolerantie", four fields on from "Knoptekst": at most 50 g.
    {"program edit", "F6\nwait 600\nEnter\n", "Enter\nEnter\nEnter\nEnter\ntype 99\n", 135, "99", "F3\nEsc\nwait 500\n"},
    // The nominal quantity: 1 g at least.
    // Esc leaves what was typed only after "Ja".
    {"Productie", std::string(kToBackupTab) + "Tab\nwait 1000\n", "Del\nDel\nDel\nDel\nDel\ntype 0\n", 723, "0",
     "Esc\nLeft\nEnter\nwait 500\n"},
    // "Sluittijd weegbak": 0 to 2 s.
    {"Basis", std::string(kToBackupTab) + "Shift+Tab\nuntil not ----\n", "type 9\n", 143, "9,80",
     "Esc\nLeft\nEnter\nwait 500\n"},
    // "Banen": 9 to 16 lanes.
    {"Config (1)", "F3\nwait 300\nF5\ntype trelok\nEnter\n", "Down\nDown\ntype 20\n", 361, "20",
     "Esc\nwait 300\nF2\nwait 300\n"},
};

std::string DumpName(const FormCase& form, const std::string& what) {
  std::string name = form.name + "-" + what;
  for (char& c : name)
    if (c == ' ' || c == '(' || c == ')') c = '-';
  return name;
}

TEST(FieldEditE2E, UpOutOfAnInvalidValueIsRefusedOnEveryForm) {
  ConsoleSession session;
  session.WriteMachineConfig({});
  session.WriteProgram(4, 12345, "Kaas");
  session.WriteSaveFile("PRG_04.USR", true);
  std::string script = "await go\n";
  for (const FormCase& form : kForms)
    script += form.open_keys + form.field_keys + "Up\ndump " + DumpName(form, "box") + "\nEnter\ndump " +
              DumpName(form, "kept") + "\n" + form.close_keys;
  session.Start(script + "quit\n");
  WaitUntilLive(session);
  session.Go("go");

  for (const FormCase& form : kForms) {
    SCOPED_TRACE(form.name);
    const ScreenDump box = session.WaitForDump(DumpName(form, "box"));
    EXPECT_TRUE(box.Shows("Fout"));
    EXPECT_TRUE(box.Shows("Invoer niet geldig"));
    const ScreenDump kept = session.WaitForDump(DumpName(form, "kept"));
    EXPECT_FALSE(kept.Shows("Invoer niet geldig"));
    EXPECT_EQ(kept.Find(form.field).text, form.invalid);
    EXPECT_EQ(kept.Find(form.field).highlight, 2) << "the cursor stays in the field";
    for (const ShownObject& object : kept.objects) {
      if (object.type != 2 || object.id == form.field) continue;
      EXPECT_NE(object.highlight, 2) << "object " << object.id;
    }
  }
  session.Finish();
}

}  // namespace
}  // namespace e2e
