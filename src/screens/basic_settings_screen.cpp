#include "screens/basic_settings_screen.h"

#include <array>
#include <cstdio>
#include <string>

#include "formats/byte_order.h"
#include "link/command_queue.h"
#include "link/link_transfer.h"
#include "link/machine_events.h"
#include "link/status_poll.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/basic_settings_apply.h"
#include "screens/basic_settings_values.h"
#include "screens/options_menu.h"
#include "formats/weighing_program.h"
#include "formats/machine_config.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"
#include "users/permission.h"

namespace screens {

using namespace ui;

namespace {

// One setting: its field and the label that names it, and the word of the
// unit's settings block it comes from (written back as the item of the same
// number). Its place in the program record is in basic_settings_apply.h.
struct Setting {
  int16_t field = 0;
  int16_t label = 0;
  uint8_t item = 0;
  SettingKind kind = SettingKind::Count;
};

// In the order the unit is written.
constexpr std::array<Setting, 6> kSettings = {{
    {143, 344, 3, SettingKind::Time},     // "Sluittijd weegbak", bucketCloseTime
    {147, 134, 7, SettingKind::Weight},   // "Gewicht 1 product", productWeight
    {148, 346, 8, SettingKind::Time},     // "Vultijd 1 product", productFillTime
    {146, 347, 6, SettingKind::Weight},   // "Tijd-Gewicht", timeWeight
    {145, 348, 5, SettingKind::Count},    // "Auto-Tarra interval", autoTareInterval
    {340, 342, 13, SettingKind::Time},    // "Sluittijd buffer:", bufferCloseTime
}};

using SettingValues = BasicSettingValues;
static_assert(std::tuple_size_v<SettingValues> == kSettings.size());

bool Pounds() { return formats::machine_config.Lbs != 0; }

// The line under the fields that says why the values are not there yet, and
// what F4 did with them.
constexpr int16_t kReadLine = 351;

ScreenTable BuildBasicSettingsTable() {
  auto label = [](int16_t id, int16_t y, const char* text) { return ScreenObject(id, OBJ_LABEL, 17, y, 0, 0, 0, text); };
  auto range = [](int16_t id, int16_t y, const char* text) { return ScreenObject(id, OBJ_LABEL, 269, y, 0, 0, 0, text); };
  auto field = [](int16_t id, int16_t y, const char* mask, Validator check, float low, float high) {
    return ScreenObject(id, OBJ_EDIT, 200, y, 65, 20, 0, "").Format(mask).Check(check, low, high);
  };
  return ScreenTable{
      label(327, 60, "Basisinstellingen (vast)"),
      label(344, 84, "Sluittijd weegbak"),
      field(143, 77, "#,##", ValidateFloatRange, 0, 2),
      range(0, 84, "s <0-2>"),
      label(134, 108, "Gewicht 1 product"),
      field(147, 101, "###", ValidateIntRange, 0, 500),
      range(449, 108, "g <0-500>"),
      label(346, 132, "Vultijd 1 product"),
      field(148, 125, "#,##", ValidateFloatRange, 0, 1),
      range(0, 132, "s <0-1>"),
      label(347, 156, "Tijd-Gewicht"),
      field(146, 149, "####", ValidateIntRange, 0, 2000),
      range(450, 156, "g <0-2000>"),
      label(348, 180, "Auto-Tarra interval"),
      field(145, 173, "###", ValidateIntRange, 1, 200),
      range(0, 180, "<1-200>"),
      label(342, 204, "Sluittijd buffer:"),
      field(340, 197, "##,##", ValidateFloatRange, 0, 10),
      range(430, 204, "s <0-10>"),
      label(kReadLine, 240, ""),
      ScreenObject(201, OBJ_BUTTON, 52, 396, 122, 24, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 190, 396, 122, 24, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 328, 396, 122, 24, KEY_F3, "F3 Annuleren"),
      ScreenObject(204, OBJ_BUTTON, 466, 396, 122, 24, KEY_F4, "F4 Toepassen"),
  };
}

// The two weights of a configuration load, in grams or in ounces.
struct WeightField {
  int16_t field = 0;
  int16_t label = 0;
  const char* gram_label = "";
  const char* gram_mask = "";
  float gram_max = 0.0f;
  const char* ounce_label = "";
  float ounce_max = 0.0f;
};

constexpr WeightField kWeightFields[] = {
    {147, 449, "g <0-500>", "###", 500.0f, "oz <0-20.0>", 20.0f},
    {146, 450, "g <0-2000>", "####", 2000.0f, "oz <0-70.0>", 70.0f},
};

uint16_t FieldValue(ScreenTable& table, const Setting& setting) {
  float decimal = 0.0f;
  uint16_t whole = 0;
  if (setting.kind == SettingKind::Time) {
    GetObjectFloat(table, setting.field, decimal);
    return MillisecondsFromSeconds(decimal);
  }
  if (setting.kind == SettingKind::Weight && Pounds()) {
    GetObjectFloat(table, setting.field, decimal);
    return GramsFromOunces(decimal);
  }
  GetObjectUInt(table, setting.field, whole);
  return whole;
}

// How the operator knows the value: its label, without a closing colon.
std::string SettingName(const Setting& setting) {
  std::string name(TextOf(FindObject(BasicSettingsTable(), setting.label)));
  while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
  return name;
}

// What a field shows while the unit's value has not come in on this visit:
// no number, so that nobody takes it for a setting.
constexpr const char* kNotKnownYet = "----";

// How often the screen asks the unit again while its block has not come in.
constexpr int64_t kReadRetryMs = 1000;
constexpr int16_t kRetryLookHundredths = 10;

// While the screen is open the unit's block is read again now and then, so
// that a field nobody typed into follows a value changed at the unit.
constexpr int64_t kFollowUnitMs = 2000;
constexpr int16_t kFollowLookHundredths = 50;
constexpr int kReadAttemptsAfterWrite = 4;

// What this visit of the screen knows of the unit's settings block. Only a
// block read since the screen opened counts: the copy the link keeps may be
// an older visit's, or the zeros of the start.
struct SettingsVisit {
  uint32_t reads_taken = 0;  // the link's count of block reads last taken up
  bool known = false;
  SettingValues words{};                       // the unit's values as last read
  std::array<bool, kSettings.size()> typed{};  // typed into on this visit
  int64_t next_read_ms = 0;
};

SettingsVisit visit;

// Every text of the line is drawn to the same width, so that a shorter one
// (or none) covers all of the one before.
constexpr std::size_t kReadLineWidth = 70;

void SetReadLine(ScreenTable& table, std::string_view text) {
  std::string line(text.substr(0, kReadLineWidth));
  line.resize(kReadLineWidth, ' ');
  SetObjectText(table, kReadLine, line);
  DrawTable(table);
}

void ShowSetting(ScreenTable& table, std::size_t i, uint16_t word) {
  visit.words[i] = word;
  SetObjectText(table, kSettings[i].field, ShownSetting(kSettings[i].kind, word, Pounds(), DecimalSeparator()));
}

// Takes up a block read since the last one taken: the unit's values, shown
// in every field the operator has not typed into (a typed value stays as
// typed). True when a block came in.
bool TakeNewBlock(ScreenTable& table) {
  const uint32_t reads = unit_link::SettingsBlockReads();
  if (reads == visit.reads_taken) return false;
  visit.reads_taken = reads;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const auto word = static_cast<uint16_t>(unit_link::Block6Word(kSettings[i].item));
    if (visit.typed[i]) {
      visit.words[i] = word;
    } else {
      ShowSetting(table, i, word);
    }
  }
  DrawTable(table);
  return true;
}

// Fills the fields once a block has come in on this visit; true when known.
bool TakeBlockIfRead(ScreenTable& table) {
  if (visit.known) return true;
  if (!TakeNewBlock(table)) return false;
  visit.known = true;
  SetReadLine(table, "");
  return true;
}

// Asks the unit for its settings block and waits while the request goes out
// (the unit's answer is taken up in the same turn of the poll).
void AskForBlock(ScreenTable& table) {
  SetReadLine(table, MessageText(400));
  unit_link::QueueReadBlock6();
  visit.next_read_ms = platform::MonotonicMs() + kReadRetryMs;
  if (!TakeBlockIfRead(table)) SetReadLine(table, MessageText(401));
}

// While the block is missing the screen asks again each second, but only
// while the unit answers: a request to a silent unit would only hold the
// keys until it is refused. Once it is there, the screen asks now and then
// to follow the unit.
void AskAgainWhenDue(ScreenTable& table) {
  if (!TakeBlockIfRead(table)) {
    if (unit_link::LinkIsDown() || platform::MonotonicMs() < visit.next_read_ms) return;
    AskForBlock(table);
    return;
  }
  TakeNewBlock(table);
  if (unit_link::LinkIsDown() || platform::MonotonicMs() < visit.next_read_ms) return;
  visit.next_read_ms = platform::MonotonicMs() + kFollowUnitMs;
  unit_link::QueueReadBlock6();
  TakeNewBlock(table);
}

// A field counts as changed when the operator typed into it, even where the
// text typed is the one it showed: the unit may hold another value by now.
bool Edited(ScreenTable& /*table*/, std::size_t i) { return visit.typed[i]; }

// The values to store: what the operator typed, and for every field left
// alone exactly the value the unit gave, never a value read back from its
// rounded text (an ounce shown with one decimal is not the gram it came from).
SettingValues ValuesToStore(ScreenTable& table) {
  SettingValues values = visit.words;
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (Edited(table, i)) values[i] = FieldValue(table, kSettings[i]);
  return values;
}

bool AnyEdited(ScreenTable& table) {
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (Edited(table, i)) return true;
  return false;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// What the program files get after the unit took the values: what the unit
// holds, read again right after the writes, for every setting. Without that
// read (the unit fell silent) only the values the unit acknowledged are
// copied, and the others stay as each file has them: a value the unit may
// have changed meanwhile never goes into the files stale.
BasicSettingsCopy CopyForPrograms(ScreenTable& table, const SettingValues& written) {
  BasicSettingsCopy copy;
  const uint32_t reads_before = unit_link::SettingsBlockReads();
  // A noisy line loses a block now and then: asked a few times.
  for (int attempt = 0; attempt < kReadAttemptsAfterWrite && unit_link::SettingsBlockReads() == reads_before; ++attempt)
    if (unit_link::QueueReadBlock6() == 0) break;
  if (unit_link::SettingsBlockReads() != reads_before) {
    TakeNewBlock(table);
    copy.values = visit.words;
    copy.written.fill(true);
    return copy;
  }
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (!Edited(table, i)) continue;
    copy.values[i] = written[i];
    copy.written[i] = true;
  }
  return copy;
}

// Typed into since the screen opened (the '@' key asks before ending then,
// while a field still differs from what the unit gave).
bool edited = false;

// F2 and F4: nothing is written before the unit's values have come in on
// this visit, and nothing at all when no field was changed.
void Apply(ScreenTable& table) {
  if (!visit.known) {
    ShowMessageBox(table, MessageText(MSG_ATTENTION), MessageText(402), BOX_OK);
    return;
  }
  if (!AnyEdited(table)) {
    SetReadLine(table, MessageText(403));
    return;
  }
  // Changed ones as typed, the others exactly as the unit gave them. The
  // line says how it went: a value the unit did not take has had its box.
  const SettingValues written = ValuesToStore(table);
  if (SendBasicSettings() == 0) {
    SetReadLine(table, MessageText(MSG_NOT_ALL_APPLIED));
    return;
  }
  ApplyBasicSettingsToPrograms(CopyForPrograms(table, written));
  visit.typed.fill(false);
  SetReadLine(table, MessageText(MSG_APPLIED));
}

// What the line said of the last F4 no longer holds once a value is typed.
void ClearOutcomeOnEdit(ScreenTable& table) {
  if (TextOf(FindObject(table, kReadLine)).find_first_not_of(' ') != std::string_view::npos) SetReadLine(table, "");
}

int16_t LeaveMenu() {
  DrawTabBar(OptionsMenu());
  return KEY_ESC;
}

}  // namespace

ScreenTable& BasicSettingsTable() {
  static ScreenTable table = BuildBasicSettingsTable();
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 640-643).
const ui::HelpTopic& BasicSettingsHelp() {
  static const ui::HelpTopic topic{
      640,
      {
          "Help: basis",
          "De basisinstellingen van de weegunit; ze gelden voor alle programma's.",
          "Pijl omhoog / omlaag of Enter: volgend veld. F4 Toepassen: naar de weegunit schrijven. F2 Ok: schrijven en menu verlaten.",
          "F3 Annuleren of Esc: menu verlaten zonder te schrijven. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage BasicSettingsLanguage() {
  return {"basic settings",
          BasicSettingsTable,
          {
              {185, 185, {327}},
              {180, 183, {134, 346, 347, 348}},
              {177, 178, {342, 344}},
              {6, 6, {201}},
              {8, 8, {202}},
              {25, 25, {203}},
              {26, 26, {204}},
          },
          {service::HelpPlace(BasicSettingsHelp())}};
}

int16_t SendBasicSettings() {
  ScreenTable& table = BasicSettingsTable();
  if (!visit.known) return 0;
  if (!users::Permitted(users::Action::BasicSettings)) return 0;
  const SettingValues values = ValuesToStore(table);
  // What the unit held (its settings block as read on this visit) against
  // what it took, value by value, in the unit's own units (ms, g). Fields
  // the operator left alone are not written.
  std::vector<machine_events::FieldChange> changes;
  std::vector<std::string> not_written;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (!Edited(table, i)) continue;
    if (!not_written.empty() ||
        unit_link::WriteUnitValue(kSettings[i].item, static_cast<int16_t>(values[i])) == 0) {
      if (not_written.empty()) ShowValueNotWritten(table, SettingName(kSettings[i]));
      not_written.push_back(SettingName(kSettings[i]));
      continue;
    }
    if (visit.words[i] != values[i])
      changes.push_back({SettingName(kSettings[i]), std::to_string(visit.words[i]), std::to_string(values[i])});
    // The unit holds it now: the field shows it as the unit's value.
    ShowSetting(table, i, values[i]);
  }
  machine_events::Announce(machine_events::ServiceAction{
      platform::CalendarMs(), machine_events::ServiceKind::BasicSettingsSent, machine_events::AccessLevel::Operator,
      not_written.empty() ? "gewijzigde waarden" : "afgebroken, niet geschreven: " + JoinNames(not_written),
      std::move(changes)});
  DrawTable(table);
  return not_written.empty() ? 1 : 0;
}

bool BasicSettingsHoldUnsavedEdits() { return edited && visit.known && AnyEdited(BasicSettingsTable()); }

void ApplyConfigToBasicSettingsScreen(bool pounds) {
  ScreenTable& table = BasicSettingsTable();
  char ounce_mask[8];
  std::snprintf(ounce_mask, sizeof ounce_mask, "##%c#", DecimalSeparator());
  for (const WeightField& weight : kWeightFields) {
    SetObjectText(table, weight.label, pounds ? weight.ounce_label : weight.gram_label);
    SetObjectFormat(table, weight.field, pounds ? ounce_mask : weight.gram_mask, 0.0f,
                    pounds ? weight.ounce_max : weight.gram_max);
    FindObject(table, weight.field).validator = pounds ? ValidateFloatRange : ValidateIntRange;
  }
}

int16_t BasicSettingsScreen(int16_t /*entry_index*/) {
  const ui::HelpScope help(&BasicSettingsHelp());
  ScreenTable& table = BasicSettingsTable();
  // The values are the unit's: they are read again on every opening, and
  // the fields show none until this visit's block has come in.
  visit = SettingsVisit{};
  visit.reads_taken = unit_link::SettingsBlockReads();
  for (std::size_t i = 0; i < kSettings.size(); ++i) SetObjectText(table, kSettings[i].field, kNotKnownYet);
  for (ScreenObject& object : table) {
    object.highlight = 0;
    object.redraw = 1;
  }
  EditState edit;
  const EditsOfVisit edits_of_visit(edited);
  FocusFirstField(table, edit);
  DrawTable(table);
  AskForBlock(table);
  auto leave_menu = [] { return FormStep::Leave; };
  // Esc and the tab keys leave what was typed unsent: asked first.
  auto leave_asking = [&table] {
    if (BasicSettingsHoldUnsavedEdits() && !LeaveDroppingEdits(table)) return FormStep::Stay;
    return FormStep::Leave;
  };
  Form form(table, edit);
  form.keys = {
      {KEY_F4, FieldFirst::Checked,
       [&] {
         Apply(table);
         return FormStep::Stay;
       }},
      {KEY_F2, FieldFirst::Checked,
       [&] {
         Apply(table);
         return visit.known ? FormStep::Leave : FormStep::Stay;
       }},
      {KEY_F3, FieldFirst::AsItStands, leave_menu},
      {KEY_ESC, FieldFirst::AsItStands, leave_asking},
      // Out to the next or previous tab, which writes nothing: what was typed
      // is not kept, the next visit reads the unit again.
      {KEY_TAB, FieldFirst::AsItStands, leave_asking},
      {KEY_SHIFT_TAB, FieldFirst::AsItStands, leave_asking},
  };
  // The wait ends now and then, so that the screen asks the unit again.
  form.wait_hundredths = [] { return visit.known ? kFollowLookHundredths : kRetryLookHundredths; };
  form.before_key = [&] { AskAgainWhenDue(table); };
  // Moving through fields that have no value yet, or typing into them, would
  // be overwritten by the unit's value, or sent beside values nobody has seen.
  form.fields_open = [] { return visit.known; };
  form.field_changed = [&table](int16_t) {
    edited = true;
    ClearOutcomeOnEdit(table);
  };
  form.field_typed = [&table](int16_t index) {
    edited = true;
    for (std::size_t i = 0; i < kSettings.size(); ++i)
      if (kSettings[i].field == table[index].id) visit.typed[i] = true;
  };
  const int16_t key = RunForm(form);
  if (key == KEY_TAB || key == KEY_SHIFT_TAB) return key;
  return LeaveMenu();
}

}  // namespace screens
