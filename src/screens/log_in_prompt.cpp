/*
 * Runs the name-and-PIN prompts and the reason prompt as forms over whatever screen is showing.
 * RunLogInForm serves both the plain log-in table and the first-administrator table, which adds a
 * second PIN field and is also used under other titles for a new PIN. Each run sets the texts from
 * messages, focuses the first field and runs the form. It then takes the typed texts out of the
 * static table, so none remain for the next run, and redraws the screen that was underneath.
 */
#include "screens/log_in_prompt.h"

#include "platform/pin_hash.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/message_texts.h"
#include "ui/render.h"

namespace screens {

using namespace ui;

namespace {

// The ids are shared by the tables below, so ShowTexts, TakeText and the Enter key handle
// whichever table is running by id.
constexpr int16_t kTitle = 720;
constexpr int16_t kNameLabel = 721;
constexpr int16_t kPinLabel = 722;
constexpr int16_t kAgainLabel = 729;
constexpr int16_t kNameField = 730;
constexpr int16_t kPinField = 731;
constexpr int16_t kAgainField = 732;
constexpr int16_t kReasonLabel = 733;
constexpr int16_t kReasonField = 734;
// The message of the first administrator's title.
constexpr int kFirstAdministratorTitle = 728;

// Only this table has the second PIN field, which makes the Enter key treat that field as the last
// one and fills pin_again.
ScreenTable& FirstAdministratorTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 170, 130, 300, 210),
      ScreenObject(kTitle, OBJ_TITLE, 173, 133, 294, 16, 0, "Eerste beheerder"),
      ScreenObject(kNameLabel, OBJ_LABEL, 190, 190, 0, 0, 0, "Naam:"),
      ScreenObject(kNameField, OBJ_EDIT, 290, 183, 137, 20, 0, "").Format("aaaaaaaaaaaaaaaa"),
      ScreenObject(kPinLabel, OBJ_LABEL, 190, 225, 0, 0, 0, "PIN:"),
      ScreenObject(kPinField, OBJ_EDIT, 290, 218, 105, 20, 0, "").Format("************"),
      ScreenObject(kAgainLabel, OBJ_LABEL, 190, 260, 0, 0, 0, "PIN nogmaals:"),
      ScreenObject(kAgainField, OBJ_EDIT, 290, 253, 105, 20, 0, "").Format("************"),
      ScreenObject(202, OBJ_BUTTON, 185, 305, 130, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 325, 305, 130, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

// F1: what the prompt is for and what its keys do (messages 670-673).
const HelpTopic& LogInHelp() {
  static const HelpTopic topic{
      670,
      {
          "Help: aanmelden",
          "Deze actie vraagt een gebruiker met de juiste rol. Typ uw naam en uw PIN.",
          "Pijl omhoog / omlaag: naar het andere veld. Een vinger op een veld opent de toetsen.",
          "F2 Ok of Enter: aanmelden. F3 Annuleren of Esc: terug zonder de actie.",
      }};
  return topic;
}

// Strips leading and trailing spaces only; for example "  Jan " gives "Jan", and a text of spaces
// alone gives an empty string.
std::string Trimmed(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t start = 0;
  while (start < end && text[start] == ' ') ++start;
  return std::string(text.substr(start, end - start));
}

// The texts of the prompt in the language loaded (the console's own
// notices, which a message file replaces).
void ShowTexts(ScreenTable& table, int title) {
  SetObjectText(table, kTitle, MessageText(title));
  SetObjectText(table, kNameLabel, MessageText(721));
  SetObjectText(table, kPinLabel, MessageText(722));
  // The plain log-in table has no second PIN label, so the label is set only where the table holds
  // it.
  if (FindIndex(table, kAgainLabel) >= 0) SetObjectText(table, kAgainLabel, MessageText(729));
}

// Takes a field's text out of the table, leaving the field empty.
std::string TakeText(ScreenTable& table, int16_t id) {
  // An id the table lacks gives an empty text, which is how pin_again stays empty for the plain
  // log-in.
  if (FindIndex(table, id) < 0) return {};
  std::string text(TextOf(FindObject(table, id)));
  SetObjectText(table, id, "");
  return text;
}

TypedLogIn RunLogInForm(ScreenTable& table, int title, const std::string& name) {
  // Taken before the prompt is drawn, so that the screen it covered can be drawn again once the
  // prompt closes.
  ScreenTable* underneath = CurrentTable();
  const HelpScope help(&LogInHelp());
  ShowTexts(table, title);
  SetObjectText(table, kNameField, name);
  // Every object is marked, because the static table may still carry the state of its last run.
  for (ScreenObject& object : table) object.redraw = 1;
  EditState edit;
  FocusFirstField(table, edit);
  DrawTable(table);
  TypedLogIn typed;
  auto confirm = [&] {
    typed.confirmed = true;
    return FormStep::Leave;
  };
  auto cancel = [] { return FormStep::Leave; };
  Form form(table, edit);
  form.keys = {
      {KEY_F2, FieldFirst::Checked, confirm},
      {KEY_ESC, FieldFirst::AsItStands, cancel},
      {KEY_F3, FieldFirst::AsItStands, cancel},
  };
  // Enter moves on to the next field, and on the last one logs in.
  form.keys.insert(form.keys.begin(), FormKey{KEY_ENTER, FieldFirst::Checked, [&] {
                                                // The last field is the second PIN field where the
                                                // table has one, else the PIN field.
                                                const int16_t last = FindIndex(
                                                    table, FindIndex(table, kAgainField) >= 0 ? kAgainField : kPinField);
                                                if (edit.focused == last) return confirm();
                                                FocusNextField(table, edit);
                                                return FormStep::Stay;
                                              }});
  RunForm(form);
  // Only the name is trimmed; the PIN keeps its spaces exactly as typed.
  typed.name = Trimmed(TakeText(table, kNameField));
  typed.pin = TakeText(table, kPinField);
  typed.pin_again = TakeText(table, kAgainField);
  // A cancelled prompt wipes the PINs at once; a confirmed one leaves them for the caller to check
  // and wipe.
  if (!typed.confirmed) {
    platform::WipeSecret(typed.pin);
    platform::WipeSecret(typed.pin_again);
  }
  if (underneath != nullptr) RedrawTable(*underneath);
  return typed;
}

}  // namespace

ScreenTable& ReasonTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 120, 170, 400, 140),
      ScreenObject(kTitle, OBJ_TITLE, 123, 173, 394, 16, 0, "Reden van wijziging"),
      ScreenObject(kReasonLabel, OBJ_LABEL, 135, 225, 0, 0, 0, "Reden:"),
      ScreenObject(kReasonField, OBJ_EDIT, 195, 218, 313, 20, 0, "").Format(std::string(38, 'a')),
      ScreenObject(202, OBJ_BUTTON, 135, 275, 130, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 375, 275, 130, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

std::optional<std::string> AskReason() {
  ScreenTable& table = ReasonTable();
  ScreenTable* underneath = CurrentTable();
  // Uses the log-in prompt's help topic as well.
  const HelpScope help(&LogInHelp());
  SetObjectText(table, kTitle, MessageText(733));
  SetObjectText(table, kReasonLabel, MessageText(734));
  for (ScreenObject& object : table) object.redraw = 1;
  EditState edit;
  FocusFirstField(table, edit);
  DrawTable(table);
  bool confirmed = false;
  Form form(table, edit);
  form.keys = {
      {KEY_ENTER, FieldFirst::Checked, [&] { confirmed = true; return FormStep::Leave; }},
      {KEY_F2, FieldFirst::Checked, [&] { confirmed = true; return FormStep::Leave; }},
      {KEY_ESC, FieldFirst::AsItStands, [] { return FormStep::Leave; }},
      {KEY_F3, FieldFirst::AsItStands, [] { return FormStep::Leave; }},
  };
  RunForm(form);
  const std::string reason = Trimmed(TakeText(table, kReasonField));
  if (underneath != nullptr) RedrawTable(*underneath);
  // Cancelling and confirming an empty or all-space reason both give nothing.
  if (!confirmed || reason.empty()) return std::nullopt;
  return reason;
}

ScreenTable& LogInTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 170, 145, 300, 180),
      ScreenObject(kTitle, OBJ_TITLE, 173, 148, 294, 16, 0, "Aanmelden"),
      ScreenObject(kNameLabel, OBJ_LABEL, 190, 205, 0, 0, 0, "Naam:"),
      ScreenObject(kNameField, OBJ_EDIT, 290, 198, 137, 20, 0, "").Format("aaaaaaaaaaaaaaaa"),
      ScreenObject(kPinLabel, OBJ_LABEL, 190, 240, 0, 0, 0, "PIN:"),
      ScreenObject(kPinField, OBJ_EDIT, 290, 233, 105, 20, 0, "").Format("************"),
      ScreenObject(202, OBJ_BUTTON, 185, 290, 130, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 325, 290, 130, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

service::ScreenLanguage LogInLanguage() {
  // Only the buttons are listed here: the title and labels take their messages from ShowTexts at
  // each run.
  return {"log-in", LogInTable, {{8, 8, {202}}, {25, 25, {203}}}, {service::HelpPlace(LogInHelp())}};
}

TypedLogIn AskLogIn(const std::string& name) { return RunLogInForm(LogInTable(), kTitle, name); }

TypedLogIn AskFirstAdministrator() { return RunLogInForm(FirstAdministratorTable(), kFirstAdministratorTitle, ""); }

// Uses the first administrator's table, so both PIN fields are asked, under the title of the
// message given.
TypedLogIn AskNameAndNewPin(int title_message, const std::string& name) {
  return RunLogInForm(FirstAdministratorTable(), title_message, name);
}

}  // namespace screens
