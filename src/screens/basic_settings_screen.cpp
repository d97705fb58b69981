#include "screens/basic_settings_screen.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/byte_order.h"
#include "link/command_queue.h"
#include "link/link_transfer.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/basic_settings_values.h"
#include "screens/options_menu.h"
#include "screens/weighing_program.h"
#include "service/machine_config.h"
#include "ui/field_edit.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"

namespace screens {

using namespace ui;

namespace {

// One setting: its field and the label that names it, the word of the
// unit's settings block it comes from (written back as the item of the same
// number) and its place in the program record.
struct Setting {
  int16_t field = 0;
  int16_t label = 0;
  uint8_t item = 0;
  std::size_t record_offset = 0;
  SettingKind kind = SettingKind::Count;
};

// In the order the unit is written.
constexpr std::array<Setting, 6> kSettings = {{
    {143, 344, 3, 59, SettingKind::Time},     // "Sluittijd weegbak", bucketCloseTime
    {147, 134, 7, 61, SettingKind::Weight},   // "Gewicht 1 product", productWeight
    {148, 346, 8, 63, SettingKind::Time},     // "Vultijd 1 product", productFillTime
    {146, 347, 6, 65, SettingKind::Weight},   // "Tijd-Gewicht", timeWeight
    {145, 348, 5, 67, SettingKind::Count},    // "Auto-Tarra interval", autoTareInterval
    {340, 342, 13, 69, SettingKind::Time},    // "Sluittijd buffer:", bufferCloseTime
}};

using SettingValues = std::array<uint16_t, kSettings.size()>;

// The settings are copied into the program files 0 to 90: one more than the
// 90 programs, as the console has always done.
constexpr int kLastProgramFileWithSettings = 90;

bool Pounds() { return service::machine_config.Lbs != 0; }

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

// The fields as they stand, checked or not: the operator may send a value
// that the field's check would refuse.
SettingValues FieldValues() {
  SettingValues values{};
  for (std::size_t i = 0; i < kSettings.size(); ++i) values[i] = FieldValue(BasicSettingsTable(), kSettings[i]);
  return values;
}

// How the operator knows the value: its label, without a closing colon.
std::string SettingName(const Setting& setting) {
  std::string name(TextOf(FindObject(BasicSettingsTable(), setting.label)));
  while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
  return name;
}

void ShowUnitSettings(ScreenTable& table) {
  for (const Setting& setting : kSettings) {
    const auto word = static_cast<uint16_t>(unit_link::Block6Word(setting.item));
    SetObjectText(table, setting.field, ShownSetting(setting.kind, word, Pounds(), DecimalSeparator()));
  }
}

void CopyIntoProgramFile(int file_number, const SettingValues& values) {
  const std::string name = ProgramFileName(file_number);
  // Only programs that are there: a missing number stays an empty slot.
  if (!platform::FileExists(name)) return;
  auto record = platform::ReadFileBytes(name, kProgramRecordSize);
  if (!record || record->size() < kProgramRecordSize) return;
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    bytes::write_u16_le(record->data() + kSettings[i].record_offset, values[i]);
  // A program that cannot be replaced keeps its old file whole.
  platform::WriteFileAtomically(name, *record);
}

// Typed into since the screen opened or its values last all went out.
bool edited = false;

void Apply() {
  if (SendBasicSettings() == 0) return;
  ApplyBasicSettingsToPrograms();
  edited = false;
}

void MoveField(ScreenTable& table, EditState& edit, bool forward) {
  if (ValidateObject(table, edit.focused) == 0) {
    edit.cursor = 0;
    return;
  }
  forward ? FocusNextField(table, edit) : FocusPrevField(table, edit);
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

int16_t SendBasicSettings() {
  const SettingValues values = FieldValues();
  // What the unit held (its settings block as last read) against what it
  // took, value by value, in the unit's own units (ms, g).
  std::vector<machine_events::FieldChange> changes;
  int16_t all_sent = 1;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const auto old_value = static_cast<uint16_t>(unit_link::Block6Word(kSettings[i].item));
    if (unit_link::WriteUnitValue(kSettings[i].item, static_cast<int16_t>(values[i])) == 0) {
      ShowValueNotWritten(BasicSettingsTable(), SettingName(kSettings[i]));
      all_sent = 0;
      break;
    }
    if (old_value != values[i])
      changes.push_back({SettingName(kSettings[i]), std::to_string(old_value), std::to_string(values[i])});
  }
  machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                         machine_events::ServiceKind::BasicSettingsSent,
                                                         machine_events::AccessLevel::Operator,
                                                         all_sent != 0 ? "alle waarden" : "afgebroken",
                                                         std::move(changes)});
  return all_sent;
}

bool BasicSettingsHoldUnsavedEdits() { return edited; }

void ApplyBasicSettingsToPrograms() {
  const SettingValues values = FieldValues();
  for (int file_number = 0; file_number <= kLastProgramFileWithSettings; ++file_number)
    CopyIntoProgramFile(file_number, values);
}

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
  ScreenTable& table = BasicSettingsTable();
  // The values are the unit's: they are read again on every opening.
  unit_link::QueueReadBlock6();
  ShowUnitSettings(table);
  for (ScreenObject& object : table) {
    object.highlight = 0;
    object.redraw = 1;
  }
  EditState edit;
  const EditsOfVisit visit(edited);
  FocusFirstField(table, edit);
  DrawTable(table);
  for (;;) {
    const int16_t key = ReadKey(0);
    FlushKeys();
    switch (key) {
      case KEY_ENTER:
      case KEY_DOWN:
        MoveField(table, edit, true);
        break;
      case KEY_UP:
        MoveField(table, edit, false);
        break;
      case KEY_F4:
        Apply();
        break;
      case KEY_F2:
        Apply();
        return LeaveMenu();
      case KEY_F3:
      case KEY_ESC:
        return LeaveMenu();
      case KEY_TAB:
      case KEY_SHIFT_TAB:
        return key;
      case KEY_F1:
        break;
      default:
        if (FieldEditingKeyChanges(table, edit, key)) edited = true;
        break;
    }
  }
}

}  // namespace screens
