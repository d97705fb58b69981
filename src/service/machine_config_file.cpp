// c:\vxwork\mach.cfg and the configuration pages. Loading fills the record
// and the pages; saving takes every value from the pages, and for a field
// still showing what the load put there, the value that load had. The bytes
// of the file are formats/machine_config_file's.
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/machine_config_file.h"
#include "platform/error_stop.h"
#include "formats/switches.h"
#include "formats/truncate_clamped.h"
#include "formats/weights.h"
#include "platform/files.h"
#include "platform/terminal_input.h"
#include "service/apply_config.h"
#include "service/backup_tab.h"
#include "service/config_pages.h"
#include "service/derived_values.h"
#include "service/machine_config.h"
#include "service/screen_hooks.h"
#include "ui/message_box.h"

namespace service {
namespace {

using formats::ConfigFieldKind;
using formats::kMachineConfigFieldCount;
using formats::kMachineConfigFields;

constexpr std::string_view kFileName = formats::kMachineConfigFile;
constexpr std::string_view kReadError = "Error reading c:\\vxwork\\mach.cfg";
constexpr std::string_view kWriteError = "Cannot open for write c:\\vxwork\\mach.cfg";

using PageTable = ui::ScreenTable& (*)();

// Where each field of the file is shown: its configuration page and object,
// in the file's field order (nothing for a spare word).
struct PagePlace {
  PageTable page = nullptr;
  int16_t object_id = 0;
};

constexpr PagePlace kPagePlaces[] = {
    {ConfigPage1, 360}, {ConfigPage1, 361}, {ConfigPage1, 362}, {ConfigPage2, 363}, {ConfigPage1, 364},
    {ConfigPage1, 365}, {ConfigPage2, 366}, {ConfigPage1, 367}, {ConfigPage1, 368}, {ConfigPage1, 369},
    {ConfigPage1, 370}, {ConfigPage2, 415}, {ConfigPage2, 416}, {ConfigPage2, 417}, {ConfigPage2, 418},
    {ConfigPage2, 434}, {ConfigPage2, 435}, {},                 {ConfigPage3, 392}, {},
    {},                 {ConfigPage3, 395}, {ConfigPage3, 396}, {ConfigPage3, 397}, {},
    {},                 {},                 {},                 {},                 {},
    {},                 {ConfigPage3, 406}, {ConfigPage3, 407}, {ConfigPage3, 408}, {ConfigPage3, 441},
    {ConfigPage3, 442}, {ConfigPage3, 443}, {ConfigPage3, 445}, {ConfigPage3, 463}, {ConfigPage3, 478},
    {ConfigPage3, 477}, {ConfigPage3, 480}, {ConfigPage2, 482}, {ConfigPage3, 488}, {ConfigPage2, 496},
};
static_assert(std::size(kPagePlaces) == kMachineConfigFieldCount, "a page place for every field of mach.cfg");

// The Lbs check box, not the record, says which unit the pages show.
constexpr int16_t kLbsFlag = 445;

// A field of the file with its place on the pages.
struct FileField {
  ConfigFieldKind kind;
  PageTable page;
  int16_t object_id;
  const formats::ConfigFileField& layout;
  int32_t get(const formats::MachineConfig& config) const { return layout.get(config); }
  void set(formats::MachineConfig& config, int32_t value) const { layout.set(config, value); }
};

FileField FieldAt(std::size_t index) {
  const formats::ConfigFileField& layout = kMachineConfigFields[index];
  const PagePlace& place = kPagePlaces[index];
  return FileField{layout.kind, place.page, place.object_id, layout};
}

// ---------------------------------------------------------------- loading

// Puts a value just read onto its page. The weight fields, IJkeenheid and
// LowLevel are shown afterwards in the unit the configuration asks for.
void ShowOnPage(const FileField& field, int32_t value) {
  ui::ScreenTable& page = field.page();
  const auto word = static_cast<int16_t>(value);
  switch (field.kind) {
    case ConfigFieldKind::MachineNumber:
      ui::SetObjectLong(page, field.object_id, value);
      break;
    case ConfigFieldKind::Count:
      ui::SetObjectInt(page, field.object_id, word);
      break;
    case ConfigFieldKind::Milliseconds:
      ui::SetObjectFloat(page, field.object_id, static_cast<float>(word) / 1000.0f, 3);
      break;
    case ConfigFieldKind::Flag:
      ui::SetObjectFlag(page, field.object_id, word);
      break;
    case ConfigFieldKind::Weight:
    case ConfigFieldKind::ScaleInterval:
    case ConfigFieldKind::Kilograms:
    case ConfigFieldKind::Spare:
      break;
  }
}

// The value of each field as the pages stand for it after a load: as read
// from the file (a zero span before it is taken as 1), or the record's own
// for a field the file does not hold.
using HeldValues = std::array<int32_t, kMachineConfigFieldCount>;

HeldValues RecordValues() {
  HeldValues values{};
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i)
    if (FieldAt(i).kind != ConfigFieldKind::Spare) values[i] = FieldAt(i).get(formats::machine_config);
  return values;
}

void LoadField(const FileField& field, int32_t value) {
  if (field.kind == ConfigFieldKind::Spare) return;
  field.set(formats::machine_config, value);
  ShowOnPage(field, value);
}

// Without a file the pages show the values the console runs with, not the
// texts their tables start with.
void ShowRecordOnPages() {
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i)
    if (FieldAt(i).kind != ConfigFieldKind::Spare) ShowOnPage(FieldAt(i), FieldAt(i).get(formats::machine_config));
}

// A start-up problem is shown on the text console, where the engineer
// acknowledges it with any key; once the console runs, in a box over the
// main screen.
void ReportLoadProblem(std::string_view text) {
  if (formats::switches.DisplayReady != 0) {
    ui::ShowMessageBox(MainScreen(), "Error", text, ui::BOX_RED_TITLE + ui::BOX_OK);
    return;
  }
  std::printf("Error : %.*s, Any key to continue\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
  platform::WaitForTerminalKey();
}

// Both spans divide in the derived values: a span read as 0 is reported and
// taken as 1. The V Span field keeps showing the 0 that was read.
struct SpanGuard {
  int16_t formats::MachineConfig::*span = nullptr;
  std::string_view report;
};

constexpr SpanGuard kSpanGuards[] = {
    {&formats::MachineConfig::GSpan, "G-Span = 0"},
    {&formats::MachineConfig::VSpan, "V-Span = 0"},
};

void GuardZeroSpans() {
  for (const SpanGuard& guard : kSpanGuards) {
    if (formats::machine_config.*guard.span != 0) continue;
    ReportLoadProblem(guard.report);
    formats::machine_config.*guard.span = 1;
  }
}

// Applies the file's fields in order; a file that ends inside a field ends
// the console, with the fields before it already applied. The zero spans are
// guarded before LowLevel is taken, as files of the older version end there.
void ReadFile(std::span<const uint8_t> bytes, HeldValues& held) {
  const formats::MachineConfigFileContents file = formats::DecodeMachineConfigFile(bytes);
  if (file.version.empty()) platform::ErrorStop(std::string(kReadError));
  constexpr std::size_t kBeforeLowLevel = formats::kMachineConfigFieldsWithoutLowLevel;
  for (std::size_t i = 0; i < kBeforeLowLevel && i < file.values.size(); ++i) {
    held[i] = file.values[i];
    LoadField(FieldAt(i), file.values[i]);
  }
  if (file.values.size() < kBeforeLowLevel) platform::ErrorStop(std::string(kReadError));
  GuardZeroSpans();
  if (file.version == formats::kMachineConfigVersionWithoutLowLevel) return;
  if (file.values.size() < kMachineConfigFieldCount) platform::ErrorStop(std::string(kReadError));
  held[kBeforeLowLevel] = file.values[kBeforeLowLevel];
  LoadField(FieldAt(kBeforeLowLevel), file.values[kBeforeLowLevel]);
}

// ------------------------------------------------------ what a load showed

// The text each field showed after the last load, with the value it stood
// for, and the unit the weights were shown in. A save writes that value back
// for every field whose text nobody changed: the display rounds (pounds to
// three decimals, LowLevel in whole pounds), and a value read back from it
// could differ from the one the load had.
struct ShownField {
  std::string text;
  int32_t value = 0;
};

struct ShownPages {
  bool loaded = false;
  std::array<ShownField, kMachineConfigFieldCount> fields;
  bool pounds = false;
  // The values the load stood for, and the file's bytes as read (none
  // without a file): a save that changes no value leaves the file as it is,
  // and one that does keeps the bytes the console has no field for.
  HeldValues held{};
  std::optional<std::vector<uint8_t>> file;
};

ShownPages shown_pages;

bool HasText(ConfigFieldKind kind) { return kind != ConfigFieldKind::Flag && kind != ConfigFieldKind::Spare; }
bool InDisplayUnit(ConfigFieldKind kind) { return kind == ConfigFieldKind::Weight || kind == ConfigFieldKind::Kilograms; }

std::string_view TextOnPage(const FileField& field) { return ui::TextOf(ui::FindObject(field.page(), field.object_id)); }

void RememberShownPages(const HeldValues& held, std::optional<std::vector<uint8_t>> file) {
  shown_pages.loaded = true;
  shown_pages.held = held;
  shown_pages.file = std::move(file);
  shown_pages.pounds = ui::GetObjectFlag(ConfigPage3(), kLbsFlag) != 0;
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i) {
    const FileField& field = FieldAt(i);
    if (!HasText(field.kind)) continue;
    shown_pages.fields[i] = ShownField{std::string(TextOnPage(field)), held[i]};
  }
}

// The value the last load showed in the field, while its text and unit are
// still the ones shown.
std::optional<int32_t> UnchangedValue(std::size_t index, bool pounds) {
  const FileField& field = FieldAt(index);
  if (!shown_pages.loaded || !HasText(field.kind)) return std::nullopt;
  if (InDisplayUnit(field.kind) && pounds != shown_pages.pounds) return std::nullopt;
  const ShownField& shown = shown_pages.fields[index];
  if (TextOnPage(field) != shown.text) return std::nullopt;
  return shown.value;
}

// ----------------------------------------------------------------- saving

// A decimal from the page times 1000 in whole units: the product is rounded
// to single precision before it is truncated, so that 11,023 gives 11023.
int32_t ThousandthsOf(float value) {
  const float product = value * 1000.0f;
  return formats::TruncateClamped<int32_t>(product);
}

int32_t PoundsToKilograms(int32_t pounds) {
  return formats::TruncateClamped<int32_t>(formats::KilogramsOf(pounds) + 0.5);
}

// The value of one field as the pages show it, in grams, milliseconds or
// kilograms. A text that is not a number leaves the record's value.
int32_t ValueOnPage(const FileField& field, bool pounds) {
  ui::ScreenTable& page = field.page();
  const int16_t id = field.object_id;
  switch (field.kind) {
    case ConfigFieldKind::MachineNumber: {
      int32_t number = field.get(formats::machine_config);
      ui::GetObjectLong(page, id, number);
      return number & 0xFFFF;
    }
    case ConfigFieldKind::Count:
    case ConfigFieldKind::ScaleInterval:
    case ConfigFieldKind::Kilograms: {
      int16_t value = static_cast<int16_t>(field.get(formats::machine_config));
      ui::GetObjectInt(page, id, value);
      return field.kind == ConfigFieldKind::Kilograms && pounds ? PoundsToKilograms(value) : value;
    }
    case ConfigFieldKind::Milliseconds:
    case ConfigFieldKind::Weight: {
      float decimal = 0.0f;
      ui::GetObjectFloat(page, id, decimal);
      const int32_t thousandths = ThousandthsOf(decimal);
      return field.kind == ConfigFieldKind::Weight && pounds ? PoundsToKilograms(thousandths) : thousandths;
    }
    case ConfigFieldKind::Flag:
      return ui::GetObjectFlag(page, id);
    case ConfigFieldKind::Spare:
      break;
  }
  return 0;
}

// The value each field is saved with: what the last load showed while its
// text is unchanged, otherwise the value on its page.
int32_t SavedValue(std::size_t index, bool pounds) {
  const FileField field = FieldAt(index);
  if (field.kind == ConfigFieldKind::Spare) return 0;
  const std::optional<int32_t> unchanged = UnchangedValue(index, pounds);
  return unchanged ? *unchanged : ValueOnPage(field, pounds);
}

// The file the pages save, or nothing when the file read at the last load
// already holds every value they stand for (its version, spare words and
// all stay as they are then).
std::optional<std::vector<uint8_t>> FileFromPages() {
  const bool pounds = ui::GetObjectFlag(ConfigPage3(), kLbsFlag) != 0;
  HeldValues values{};
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i) values[i] = SavedValue(i, pounds);
  const std::optional<std::vector<uint8_t>>& earlier = shown_pages.file;
  bool any_changed = false;
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i)
    any_changed = any_changed || (FieldAt(i).kind != ConfigFieldKind::Spare && values[i] != shown_pages.held[i]);
  if (shown_pages.loaded && earlier && !any_changed) return std::nullopt;
  return formats::EncodeMachineConfigFile(values, earlier ? std::span<const uint8_t>(*earlier) : std::span<const uint8_t>());
}

}  // namespace

void LoadMachineConfig() {
  // The backup tab's entries for the firmware update and the USB stick
  // follow the -u and -s switches on the first load.
  static bool first_load = true;
  if (first_load) ApplyBackupEntryVisibility();
  first_load = false;
  const auto contents = platform::ReadFileBytes(platform::HostPath(kFileName), formats::kMachineConfigFileSize);
  HeldValues held = RecordValues();
  if (contents) {
    ReadFile(*contents, held);
  } else {
    ShowRecordOnPages();
  }
  ComputeDerivedValues(formats::machine_config);
  ApplyConfigToScreens();
  RememberShownPages(held, contents);
}

void SaveMachineConfig() {
  const std::optional<std::vector<uint8_t>> contents = FileFromPages();
  if (contents && !platform::WriteFileAtomically(platform::HostPath(kFileName), *contents).empty())
    platform::ErrorStop(std::string(kWriteError));
  LoadMachineConfig();
}

}  // namespace service
