#include "screens/counts_screens.h"

#include <string>

#include "link/command_queue.h"
#include "link/live_values.h"
#include "link/machine_events.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "platform/clock.h"
#include "screens/main_screen.h"
#include "screens/refused_command.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"

namespace screens {

using namespace ui;

namespace {

constexpr int16_t kCountA = 304;
constexpr int16_t kCountB = 305;
constexpr int16_t kWaitLine = 351;
constexpr int32_t kLargestCount = 65535;

// The line under the fields, drawn to the panel's width so that clearing it
// covers all of its text.
constexpr std::size_t kWaitLineWidth = 44;

std::string WaitLineText(std::string_view text) {
  std::string line(text.substr(0, kWaitLineWidth));
  line.resize(kWaitLineWidth, ' ');
  return line;
}

// What a count field shows before the unit has reported the counts.
constexpr const char* kNotKnownYet = "-----";
constexpr int16_t kLookHundredths = 10;

// Whether the unit's counts have come in on this visit, and which lanes the
// operator typed a count into: only those are written, even where the text
// typed is the one the pop-up opened with (the unit may have counted on
// since), and a lane not typed into is left to the unit.
struct CountsVisit {
  bool known = false;
  bool typed_a = false;
  bool typed_b = false;
};
CountsVisit counts_visit;

void CloseOverMainScreen() {
  DrawScreenBackground();
  RefreshModeButtons();
}

void AnnounceCounts(machine_events::ServiceKind kind, std::vector<machine_events::FieldChange> changes) {
  if (changes.empty()) return;
  machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(), kind,
                                                         machine_events::AccessLevel::Operator, "", std::move(changes)});
}

// Writes a count to the unit when it fits the unit's 16-bit word. 1 when
// the unit executed it or there was nothing to write; a count the unit took
// goes into the changes, beside the count it replaced.
int16_t WriteCount(int16_t id, uint8_t item, const char* name, int16_t old_count, bool typed,
                   std::vector<machine_events::FieldChange>& changes) {
  if (!typed) return 1;
  int32_t count = 0;
  // The field's check has passed: a whole number the unit's word holds.
  if (GetObjectLong(CountsTable(), id, count) != 1 || count < 0 || count > kLargestCount) return 0;
  if (unit_link::WriteUnitValue(item, static_cast<int16_t>(count)) == 0) return 0;
  if (count != static_cast<uint16_t>(old_count))
    changes.push_back({name, std::to_string(static_cast<uint16_t>(old_count)), std::to_string(count)});
  return 1;
}

// Lane B is written before lane A; a count the unit did not take is named to
// the operator, and lane A is then not written either. The box stands over
// the main screen, which the pop-up closes onto anyway.
void WriteCounts() {
  std::vector<machine_events::FieldChange> changes;
  const unit_link::LiveValues& live = unit_link::CurrentLiveValues();
  const int16_t old_a = live.to_pack_a.value;
  const int16_t old_b = live.to_pack_b.value;
  if (WriteCount(kCountB, 2, "Aantal B", old_b, counts_visit.typed_b, changes) == 0) {
    ShowValueNotWritten(MainScreenTable(), "Aantal B");
  } else if (WriteCount(kCountA, 1, "Aantal A", old_a, counts_visit.typed_a, changes) == 0) {
    ShowValueNotWritten(MainScreenTable(), "Aantal A");
  }
  AnnounceCounts(machine_events::ServiceKind::CountsSet, std::move(changes));
}

// The packed counter of a lane as the unit last reported it, to zero.
machine_events::FieldChange CountToZero(const char* name, std::size_t count_word) {
  return {name, std::to_string(static_cast<uint16_t>(unit_link::StatusWord(static_cast<int>(count_word)))), "0"};
}

// Fills the fields with the unit's counts once it has reported them.
bool TakeCountsIfKnown(ScreenTable& table) {
  if (counts_visit.known) return true;
  const unit_link::LiveValues& live = unit_link::CurrentLiveValues();
  if (!live.to_pack_a.known || !live.to_pack_b.known) return false;
  counts_visit.known = true;
  SetObjectText(table, kCountA, std::to_string(static_cast<uint16_t>(live.to_pack_a.value)));
  SetObjectText(table, kCountB, std::to_string(static_cast<uint16_t>(live.to_pack_b.value)));
  SetObjectText(table, kWaitLine, WaitLineText(""));
  DrawTable(table);
  return true;
}

// F1 zeroes lane A, where F1 is Help on every other screen: a zeroing by a
// key pressed for help would book the lane's packs away, so it is asked.
bool ResetConfirmed(ScreenTable& table, int16_t key) {
  if (key != KEY_F1) return true;
  const bool yes = ShowMessageBox(table, MessageText(MSG_ATTENTION), MessageText(406), BOX_YES_NO) == 1;
  RedrawTable(table);
  return yes;
}

}  // namespace

ScreenTable& CountsTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 135, 160, 370, 160),
      ScreenObject(327, OBJ_TITLE, 138, 163, 364, 16, 0, "Aantallen instellen"),
      ScreenObject(328, OBJ_LABEL, 233, 194, 0, 0, 0, "Aantal A:"),
      ScreenObject(329, OBJ_LABEL, 233, 218, 0, 0, 0, "Aantal B:"),
      ScreenObject(kCountA, OBJ_EDIT, 325, 187, 57, 20, 0, "0").Format("#####").Check(ValidateWholeRange, 0, kLargestCount),
      ScreenObject(kCountB, OBJ_EDIT, 325, 211, 57, 20, 0, "0").Format("#####").Check(ValidateWholeRange, 0, kLargestCount),
      ScreenObject(kWaitLine, OBJ_LABEL, 145, 250, 0, 0, 0, ""),
      ScreenObject(201, OBJ_BUTTON, 145, 290, 110, 20, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 265, 290, 110, 20, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 385, 290, 110, 20, KEY_F3, "F3 Annuleren"),
  };
  return table;
}

ScreenTable& ResetCountsTable() {
  static ScreenTable table{
      ScreenObject(0, OBJ_PANEL, 170, 162, 300, 155),
      ScreenObject(327, OBJ_TITLE, 173, 165, 294, 16, 0, "Aantal verpakt nulstellen"),
      ScreenObject(201, OBJ_BUTTON, 237, 192, 165, 20, KEY_F1, "F1 A Nulstellen"),
      ScreenObject(202, OBJ_BUTTON, 237, 222, 165, 20, KEY_F2, "F2 B Nulstellen"),
      ScreenObject(203, OBJ_BUTTON, 237, 252, 165, 20, KEY_F3, "F3 A & B Nulstellen"),
      ScreenObject(204, OBJ_BUTTON, 237, 282, 165, 20, KEY_F4, "F4 Annuleren"),
  };
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 540-543).
const ui::HelpTopic& CountsHelp() {
  static const ui::HelpTopic topic{
      540,
      {
          "Help: aantallen instellen",
          "Hoeveel verpakkingen baan A en baan B moeten maken. De velden tonen de aantallen zodra de weegunit ze heeft gemeld.",
          "Cijfers: aantal typen. Pijl omhoog / omlaag of Enter: naar het andere veld.",
          "F2 Ok: aantallen naar de weegunit sturen en sluiten. F3 Annuleren of Esc: sluiten zonder iets te veranderen.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage CountsLanguage() {
  return {"count setting",
          CountsTable,
          {{156, 158, {327, 328, 329}}, {6, 6, {201}}, {8, 8, {202}}, {25, 25, {203}}},
          {service::HelpPlace(CountsHelp())}};
}

service::ScreenLanguage ResetCountsLanguage() {
  return {"count reset", ResetCountsTable, {{159, 163, {327, 201, 202, 203, 204}}}, {}};
}

namespace {
// Typed into since the counts window opened.
bool counts_edited = false;
}  // namespace

bool CountsHoldUnsavedEdits() { return counts_edited; }

int16_t CountsScreen() {
  ScreenTable& table = CountsTable();
  const EditsOfVisit visit(counts_edited);
  const HelpScope help(&CountsHelp());
  for (ScreenObject& object : table) object.redraw = 1;
  // The counts are the unit's: until its first live reply the console has
  // none, and the fields say so rather than show a 0 that F2 would send.
  counts_visit = CountsVisit{};
  SetObjectText(table, kCountA, kNotKnownYet);
  SetObjectText(table, kCountB, kNotKnownYet);
  SetObjectText(table, kWaitLine, WaitLineText(MessageText(404)));
  EditState edit;
  FocusFirstField(table, edit);
  DrawTable(table);
  TakeCountsIfKnown(table);
  auto close = [] {
    CloseOverMainScreen();
    return FormStep::Leave;
  };
  Form form(table, edit);
  form.keys = {
      {KEY_ESC, FieldFirst::AsItStands, close},
      {KEY_F3, FieldFirst::AsItStands, close},
      {KEY_F2, FieldFirst::Checked,
       [&] {
         if (!counts_visit.known) {
           ShowMessageBox(table, MessageText(MSG_ATTENTION), MessageText(405), BOX_OK);
           RedrawTable(table);
           return FormStep::Stay;
         }
         if (edit.focused >= 0) table[edit.focused].highlight = 0;
         WriteCounts();
         CloseOverMainScreen();
         return FormStep::Leave;
       }},
  };
  form.wait_hundredths = [] { return counts_visit.known ? int16_t{0} : kLookHundredths; };
  form.before_key = [&] {
    unit_link::RequestLivePageOnceSystemValuesIn();
    TakeCountsIfKnown(table);
  };
  // Until the unit's counts are in, the fields show none to edit.
  form.fields_open = [] { return counts_visit.known; };
  form.field_changed = [](int16_t) { counts_edited = true; };
  form.field_typed = [&table](int16_t index) {
    (table[index].id == kCountA ? counts_visit.typed_a : counts_visit.typed_b) = true;
  };
  RunForm(form);
  return KEY_ESC;
}

int16_t ResetCountsScreen() {
  ScreenTable& table = ResetCountsTable();
  // F1 zeroes lane A here: the key stays the pop-up's, no help opens.
  const HelpScope no_help(nullptr);
  RedrawTable(table);
  for (;;) {
    const int16_t key = ReadKey(0);
    FlushKeys();
    if (key == KEY_F1 || key == KEY_F2 || key == KEY_F3) {
      if (!ResetConfirmed(table, key)) continue;
      unit_link::ClearOverweightStatistics();
      // Lane B's counter (action 9) before lane A's (action 8); the counts
      // as they were before either went out.
      const machine_events::FieldChange b = CountToZero("Verpakt B", protocol::status::kCountB);
      const machine_events::FieldChange a = CountToZero("Verpakt A", protocol::status::kCountA);
      std::vector<machine_events::FieldChange> changes;
      std::string refused;
      auto reset = [&](uint8_t action, const machine_events::FieldChange& change, const char* lane) {
        if (unit_link::QueueCommand(protocol::kCmdAction, action) != 0) {
          changes.push_back(change);
        } else {
          refused += lane;
        }
      };
      if (key != KEY_F1) reset(9, b, "B");
      if (key != KEY_F2) reset(8, a, "A");
      AnnounceCounts(machine_events::ServiceKind::CountsReset, std::move(changes));
      CloseOverMainScreen();
      if (!refused.empty()) TellCommandRefused(MainScreenTable(), MSG_NOTHING_SENT, "Verpakt " + refused + " nulstellen");
      return KEY_ESC;
    }
    if (key == KEY_F4 || key == KEY_ESC) break;
  }
  CloseOverMainScreen();
  return KEY_ESC;
}

}  // namespace screens
