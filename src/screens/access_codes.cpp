#include "screens/access_codes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/secret_settings.h"
#include "screens/main_screen.h"
#include "screens/options_menu.h"
#include "service/info_window.h"
#include "formats/machine_config.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keypad.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/tab_menu.h"

namespace screens {

using namespace ui;

namespace {

constexpr int16_t kPasswordField = 410;
constexpr int16_t kCodeField = 331;
// The password the console has always had; a site sets its own through the
// environment.
constexpr const char* kBuiltInPassword = "TRELOK";

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// What the prompt ends with: the text typed (Ok) or nothing (cancelled).
struct PromptResult {
  bool confirmed = false;
  std::string text;
};

// The key loop both prompts share. The typed text is erased from the field
// whatever the outcome, so it never stays in a table. A finger on the field
// opens the keys it is typed with: the letters for the password, the
// numbers for the access code.
PromptResult RunPrompt(ScreenTable& table, int16_t field_id, const ui::HelpTopic& help_topic, TextKeys text_keys) {
  const ui::HelpScope help(&help_topic);
  for (ScreenObject& object : table) object.redraw = 1;
  EditState edit;
  FocusFirstField(table, edit);
  DrawTable(table);
  PromptResult result;
  auto confirm = [&] {
    FindObject(table, field_id).highlight = 0;
    result.confirmed = true;
    result.text = UpperCase(std::string(TextOf(FindObject(table, field_id))));
    SetObjectText(table, field_id, "");
    return FormStep::Leave;
  };
  auto cancel = [&] {
    SetObjectText(table, field_id, "");
    return FormStep::Leave;
  };
  Form form(table, edit);
  form.text_keys = text_keys;
  form.keys = {
      {KEY_ENTER, FieldFirst::Checked, confirm},
      {KEY_F2, FieldFirst::Checked, confirm},
      {KEY_ESC, FieldFirst::AsItStands, cancel},
      {KEY_F3, FieldFirst::AsItStands, cancel},
  };
  RunForm(form);
  return result;
}

}  // namespace

ScreenTable& PasswordTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 135, 145, 370, 190),
      ScreenObject(327, OBJ_TITLE, 138, 148, 364, 16, 0, "VXM - Wachtwoord"),
      ScreenObject(409, OBJ_LABEL, 215, 219, 0, 0, 0, "Voer VXM - Wachtwoord in"),
      ScreenObject(kPasswordField, OBJ_EDIT, 295, 236, 65, 20, 0, "").Format("******"),
      ScreenObject(201, OBJ_BUTTON, 145, 305, 110, 20, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 265, 305, 110, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 385, 305, 110, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

ScreenTable& AccessCodeTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 135, 160, 370, 160),
      ScreenObject(327, OBJ_TITLE, 138, 163, 364, 16, 0, "Toegangscode invoeren"),
      ScreenObject(330, OBJ_LABEL, 215, 234, 0, 0, 0, "Toegangscode:"),
      ScreenObject(kCodeField, OBJ_EDIT, 325, 227, 49, 20, 0, "").Format("*****"),
      ScreenObject(201, OBJ_BUTTON, 145, 290, 110, 20, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 265, 290, 110, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 385, 290, 110, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 570-572).
const ui::HelpTopic& PasswordHelp() {
  static const ui::HelpTopic topic{
      570,
      {
          "Help: VXM - Wachtwoord",
          "De configuratie is voor de servicemonteur: typ het VXM-wachtwoord.",
          "F2 Ok of Enter: bevestigen. F3 Annuleren of Esc: terug zonder configuratie.",
      }};
  return topic;
}

// F1: what the screen is for and what its keys do (messages 580-582).
const ui::HelpTopic& AccessCodeHelp() {
  static const ui::HelpTopic topic{
      580,
      {
          "Help: toegangscode",
          "Gain 1, versterking en ijken vragen eenmaal per bezoek de toegangscode.",
          "F2 Ok of Enter: bevestigen. F3 Annuleren of Esc: terug zonder de actie.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage PasswordLanguage() {
  return {"password", PasswordTable, {{212, 213, {327, 409}}, {6, 6, {201}}, {8, 8, {202}}, {25, 25, {203}}}, {service::HelpPlace(PasswordHelp())}};
}

service::ScreenLanguage AccessCodeLanguage() {
  return {"access code", AccessCodeTable, {{167, 168, {327, 330}}, {6, 6, {201}}, {8, 8, {202}}, {25, 25, {203}}}, {service::HelpPlace(AccessCodeHelp())}};
}

std::string ServicePassword() {
  if (const std::string configured = platform::SecretSetting("ZELO_SERVICE_PASSWORD"); !configured.empty())
    return UpperCase(configured);
  return kBuiltInPassword;
}

int16_t AskServicePassword() {
  if (formats::machine_config.DroogTest != 0) return 1;
  // Six places, as the built-in password has; a longer one set for the site
  // gets a place for each of its characters, so that it can be typed.
  const std::string password = ServicePassword();
  FindObject(PasswordTable(), kPasswordField).Format(std::string(std::max<std::size_t>(6, password.size()), '*'));
  const PromptResult result = RunPrompt(PasswordTable(), kPasswordField, PasswordHelp(), TextKeys::Letters);
  const bool given = result.confirmed && result.text == password;
  // A password confirmed that is not the one is said so before the Info
  // window comes back; a prompt cancelled says nothing.
  if (result.confirmed && !given)
    ShowMessageBox(MainScreenTable(), MessageText(MSG_ERROR_TITLE), MessageText(MSG_WRONG_PASSWORD), BOX_OK);
  RedrawTable(service::InfoWindowTable());
  return given ? 1 : 0;
}

int16_t AskAccessCode() {
  if (formats::machine_config.DroogTest != 0) return 1;
  ScreenTable* underneath = CurrentTable();
  // The code is the machine number in decimal digits, as the Info window
  // shows it.
  const std::string expected = std::to_string(formats::machine_config.MachNr);
  ShowKeyPopup("Code = " + expected);
  const PromptResult result = RunPrompt(AccessCodeTable(), kCodeField, AccessCodeHelp(), TextKeys::Numbers);
  DrawTabBar(OptionsMenu());
  if (underneath != nullptr) RedrawTable(*underneath);
  return result.confirmed && result.text == expected ? 1 : 0;
}

}  // namespace screens
