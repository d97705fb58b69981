// The configuration pages at work: behind the service password, the three
// pages are paged through, edited field by field, saved, and saved and sent
// to the weighing unit.
#include <string>

#include "link/machine_events.h"
#include "platform/clock.h"
#include "service/apply_config.h"
#include "service/config_pages.h"
#include "service/info_window.h"
#include "service/machine_config.h"
#include "service/machine_config_values.h"
#include "service/screen_hooks.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"
#include "users/permission.h"

namespace service {

using namespace ui;

namespace {

constexpr int16_t kTitle = 327;
constexpr int16_t kLanesField = 361;           // Banen, Config (1)
constexpr int16_t kNominalBucketsField = 362;  // B Nominaal, Config (1)
constexpr int16_t kPoundsBox = 445;            // Lbs, Config (3)
constexpr int kFewestNominalBuckets = 3;

using PageTable = ScreenTable& (*)();
constexpr PageTable kPages[] = {ConfigPage1, ConfigPage2, ConfigPage3};
constexpr int kPageCount = 3;

// Typed into, on any of the pages, since they opened or were last saved.
bool pages_edited = false;

int16_t ShownOnFirstPage(int16_t id) {
  int16_t value = 0;
  GetObjectInt(ConfigPage1(), id, value);
  return value;
}

// A discharge takes at least three buckets and leaves at least three out,
// with the numbers as Config (1) shows them, saved or not.
bool NominalBucketsAboveShownLanes() {
  return ShownOnFirstPage(kNominalBucketsField) > ShownOnFirstPage(kLanesField) - 3;
}

bool NominalBucketsOutOfRange() {
  return NominalBucketsAboveShownLanes() || ShownOnFirstPage(kNominalBucketsField) < kFewestNominalBuckets;
}

// The refusal names the buckets a discharge may take with the lanes shown.
void ShowNominalBucketsRefused(ScreenTable& page) {
  const int highest = ShownOnFirstPage(kLanesField) - 3;
  const std::string text =
      highest >= kFewestNominalBuckets ? InvalidInputText(std::to_string(kFewestNominalBuckets), std::to_string(highest))
                                       : MessageText(MSG_INVALID_INPUT);
  ShowMessageBox(page, MessageText(MSG_ERROR_TITLE), text, BOX_OK);
}

void RefuseNominalBuckets(ScreenTable& page, EditState& edit) {
  ShowNominalBucketsRefused(page);
  edit.cursor = 0;
}

// Beyond its own limits, B Nominaal is left only within the lanes shown.
bool NominalBucketsWithinShownLanes(ScreenTable& page, int16_t index) {
  if (page[index].id != kNominalBucketsField || !NominalBucketsAboveShownLanes()) return true;
  ShowNominalBucketsRefused(page);
  return false;
}

// The one check of every way the pages are saved (F2, Ctrl+F1, a finger on
// either, the browser's keys), made before anything is written or sent:
// the field with the cursor has passed its own check (the form's), and the
// pages together hold a configuration the unit can run.
bool PagesMaySave(ScreenTable& page, EditState& edit) {
  if (!NominalBucketsOutOfRange()) return true;
  RefuseNominalBuckets(page, edit);
  return false;
}

// The pages are closed: the main screen and the Info window are drawn again.
void ClosePages() {
  DrawScreenBackground();
  DrawTable(MainScreen());
  RedrawTable(InfoWindowTable());
}

// The configuration pages lie behind the service password, so every action
// on them is told with it.
void Announce(machine_events::ServiceKind kind, std::vector<machine_events::FieldChange> changes) {
  machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(), kind,
                                                         machine_events::AccessLevel::ServicePassword, "mach.cfg",
                                                         std::move(changes)});
}

// Saves the pages into mach.cfg (which reloads the record) and tells what
// changed; a save that changed no field tells nothing.
void SaveAndAnnounce() {
  const auto before = MachineConfigValues(formats::machine_config);
  SaveMachineConfig();
  pages_edited = false;
  auto changes = machine_events::ChangedFields(before, MachineConfigValues(formats::machine_config));
  if (!changes.empty()) Announce(machine_events::ServiceKind::ConfigurationSaved, std::move(changes));
}

bool Selectable(const ScreenObject& object) { return object.type == OBJ_EDIT || object.type == OBJ_CHECK; }

// Saves, then sends every machine word under a red "Sending" title, which
// stays on the screen until the last word has gone or the send stopped at a
// word the unit did not take. The page stays open.
void SaveAndSend(ScreenTable& page, EditState& edit) {
  ScreenObject& title = FindObject(page, kTitle);
  const std::string kept(TextOf(title));
  title.type = OBJ_TITLE_RED;
  title.redraw = 1;
  SetObjectText(page, kTitle, "Sending");
  DrawTable(page);
  SaveAndAnnounce();
  // The reload may have locked the machine number; the page shows what it
  // reloaded and is the screen any message of the send is drawn over.
  if (edit.focused >= 0 && !Selectable(page[edit.focused])) FocusFirstField(page, edit);
  DrawTable(page);
  // A send that stopped names the word the unit did not take: it and every
  // word after it were not written.
  std::string not_sent;
  const int16_t sent = SendMachineConfig(&not_sent);
  Announce(machine_events::ServiceKind::ConfigurationSent,
           {{"verzonden", "", sent != 0 ? "alle machinewoorden" : "afgebroken bij " + not_sent + " en verder"}});
  ScreenObject& restored = FindObject(page, kTitle);
  restored.type = OBJ_TITLE;
  restored.redraw = 1;
  SetObjectText(page, kTitle, kept);
  DrawTable(page);
}

// A key changed the highlighted field or check box. Ticking or clearing Lbs
// converts the weights on the pages and changes their masks, limits and unit
// labels.
void FieldChanged(ScreenTable& page, int16_t index) {
  pages_edited = true;
  if (&page != &ConfigPage3() || page[index].id != kPoundsBox) return;
  if (page[index].flag != 0) {
    ConvertPageWeightsToPounds();
    ApplyPoundPresentation();
  } else {
    ConvertPageWeightsToKilograms();
    ApplyKilogramPresentation();
  }
  DrawTable(page);
}

}  // namespace

int16_t EditConfigPage(ScreenTable& page) {
  for (ScreenObject& object : page) object.redraw = 1;
  EditState edit;
  FocusFirstField(page, edit);
  DrawTable(page);
  auto close = [] {
    ClosePages();
    return FormStep::Leave;
  };
  // A value that fails its check is not left behind on another page either.
  auto to_other_page = [] { return FormStep::Leave; };
  Form form(page, edit);
  form.keys = {
      {KEY_PGUP, FieldFirst::Checked, to_other_page},
      {KEY_PGDN, FieldFirst::Checked, to_other_page},
      {KEY_F3, FieldFirst::AsItStands, close},
      {KEY_ESC, FieldFirst::AsItStands, close},
      {KEY_F2, FieldFirst::Checked,
       [&] {
         if (!PagesMaySave(page, edit)) return FormStep::Stay;
         SaveAndAnnounce();
         ClosePages();
         return FormStep::Leave;
       }},
      {KEY_CTRL_F1, FieldFirst::Checked,
       [&] {
         if (PagesMaySave(page, edit)) SaveAndSend(page, edit);
         return FormStep::Stay;
       }},
  };
  form.field_check = [&page](int16_t index) { return NominalBucketsWithinShownLanes(page, index); };
  form.field_changed = [&page](int16_t index) { FieldChanged(page, index); };
  switch (RunForm(form)) {
    case KEY_PGUP:
      return -1;
    case KEY_PGDN:
      return 1;
    default:
      return 0;
  }
}

bool ConfigPagesHoldUnsavedEdits() { return pages_edited; }

void RunConfigPages() {
  // The role first; the service password is still the unit's procedure.
  if (!users::Permitted(users::Action::Configuration)) return;
  if (AskServicePassword() == 0) return;
  const ui::HelpScope help(&ConfigPagesHelp());
  const EditsOfVisit visit(pages_edited);
  LoadMachineConfig();
  if (GetObjectFlag(ConfigPage3(), kPoundsBox) != 0) {
    ApplyPoundPresentation();
  } else {
    ApplyKilogramPresentation();
  }
  int page = 0;
  for (;;) {
    const int16_t step = EditConfigPage(kPages[page]());
    if (step == 0) return;
    page = (page + step + kPageCount) % kPageCount;
  }
}

}  // namespace service
