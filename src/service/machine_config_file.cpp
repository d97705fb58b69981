// c:\vxwork\mach.cfg: the machine configuration on disk. A version text and
// then the fields one after another, little-endian, all 16-bit except MaxSol;
// weights in grams and times in milliseconds whatever unit the pages show.
// Loading fills the record and the configuration pages; saving takes every
// value from the pages, and for a field still showing what the load put
// there, the value that load had.
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/byte_order.h"
#include "app/error_stop.h"
#include "app/switches.h"
#include "app/truncate_clamped.h"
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

constexpr std::string_view kFileName = kMachineConfigFile;
constexpr std::string_view kReadError = "Error reading c:\\vxwork\\mach.cfg";
constexpr std::string_view kWriteError = "Cannot open for write c:\\vxwork\\mach.cfg";

// The version every save writes, and the older version whose files end
// before LowLevel.
constexpr std::string_view kCurrentVersion = "05.07";
constexpr std::string_view kVersionWithoutLowLevel = "04.16";
constexpr std::size_t kVersionSize = 5;
constexpr std::size_t kFileSize = 97;

// How a field is kept on disk and shown on its page.
enum class FieldKind : uint8_t {
  MachineNumber,  // unsigned word; "%ld" on its page, low 16 bits saved
  Count,          // signed word; "%d" on its page
  Milliseconds,   // signed word; seconds with three decimals on its page
  Weight,         // grams; shown later in kilograms or pounds
  ScaleInterval,  // signed word; shown later with the unit-dependent fields
  Kilograms,      // LowLevel; shown later in kilograms or pounds
  Flag,           // check box
  Spare,          // written as a copy of the word before it, ignored on reading
};

using PageTable = ui::ScreenTable& (*)();

struct FileField {
  FieldKind kind = FieldKind::Spare;
  uint8_t size = 2;  // bytes on disk: 2, or 4 for MaxSol
  PageTable page = nullptr;
  int16_t object_id = 0;
  int32_t (*get)(const MachineConfig&) = nullptr;
  void (*set)(MachineConfig&, int32_t) = nullptr;
};

template <auto member>
int32_t Get(const MachineConfig& config) {
  return static_cast<int32_t>(config.*member);
}

template <auto member>
void Set(MachineConfig& config, int32_t value) {
  using Value = std::remove_cvref_t<decltype(config.*member)>;
  config.*member = static_cast<Value>(value);
}

template <auto member>
constexpr FileField Field(FieldKind kind, PageTable page, int16_t object_id, uint8_t size = 2) {
  return FileField{kind, size, page, object_id, &Get<member>, &Set<member>};
}

constexpr FileField Spare() { return FileField{}; }

using C = MachineConfig;
using K = FieldKind;

// Every field after the version, in file order, up to FAfvoer.
constexpr FileField kFields[] = {
    Field<&C::MachNr>(K::MachineNumber, ConfigPage1, 360),
    Field<&C::Banen>(K::Count, ConfigPage1, 361),
    Field<&C::BNominaal>(K::Count, ConfigPage1, 362),
    Field<&C::TarraStep>(K::Weight, ConfigPage2, 363),
    Field<&C::MaxSol>(K::Weight, ConfigPage1, 364, 4),
    Field<&C::Bouwjaar>(K::Count, ConfigPage1, 365),
    Field<&C::VaanDelay>(K::Milliseconds, ConfigPage2, 366),
    Field<&C::RefGew>(K::Weight, ConfigPage1, 367),
    Field<&C::MinRB>(K::Weight, ConfigPage1, 368),
    Field<&C::MaxRB>(K::Weight, ConfigPage1, 369),
    Field<&C::MinSol>(K::Weight, ConfigPage1, 370),
    Field<&C::Kaartnul>(K::Count, ConfigPage2, 415),
    Field<&C::GSpan>(K::Weight, ConfigPage2, 416),
    Field<&C::VSpan>(K::Count, ConfigPage2, 417),
    Field<&C::GTarMax>(K::Weight, ConfigPage2, 418),
    Field<&C::Naloop>(K::Milliseconds, ConfigPage2, 434),
    Field<&C::TeleDelay>(K::Milliseconds, ConfigPage2, 435),
    Spare(),
    Field<&C::Losb>(K::Flag, ConfigPage3, 392),
    Spare(),
    Spare(),
    Field<&C::TestInfo>(K::Flag, ConfigPage3, 395),
    Field<&C::McBakLog>(K::Flag, ConfigPage3, 396),
    Field<&C::CheckLeeg>(K::Flag, ConfigPage3, 397),
    Spare(),
    Spare(),
    Spare(),
    Spare(),
    Spare(),
    Spare(),
    Spare(),
    Field<&C::McTest>(K::Flag, ConfigPage3, 406),
    Field<&C::FlashOnly>(K::Flag, ConfigPage3, 407),
    Field<&C::DroogTest>(K::Flag, ConfigPage3, 408),
    Field<&C::BiDirect>(K::Flag, ConfigPage3, 441),
    Field<&C::Telescoop>(K::Flag, ConfigPage3, 442),
    Field<&C::DubbelAf>(K::Flag, ConfigPage3, 443),
    Field<&C::Lbs>(K::Flag, ConfigPage3, 445),
    Field<&C::BiMidAf>(K::Flag, ConfigPage3, 463),
    Field<&C::TweeRijig>(K::Flag, ConfigPage3, 478),
    Field<&C::Opwarmtijd>(K::Flag, ConfigPage3, 477),
    Field<&C::Afronden>(K::Flag, ConfigPage3, 480),
    Field<&C::IJkeenheid>(K::ScaleInterval, ConfigPage2, 482),
    Field<&C::FAfvoer>(K::Flag, ConfigPage3, 488),
};

// The last field, absent from files of the older version.
constexpr FileField kLowLevel = Field<&C::LowLevel>(K::Kilograms, ConfigPage2, 496);

constexpr std::size_t FileSizeOfLayout() {
  std::size_t size = kVersionSize + kLowLevel.size;
  for (const FileField& field : kFields) size += field.size;
  return size;
}
static_assert(FileSizeOfLayout() == kFileSize, "mach.cfg holds 97 bytes");

// ---------------------------------------------------------------- loading

// Reads the file front to back; every read that runs past the end of the
// file ends the console, with what was read before it already applied.
class FileReader {
 public:
  explicit FileReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  const uint8_t* Take(std::size_t size) {
    if (bytes_.size() - position_ < size) app::ErrorStop(std::string(kReadError));
    const uint8_t* at = bytes_.data() + position_;
    position_ += size;
    return at;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t position_ = 0;
};

int32_t ReadValue(FileReader& reader, const FileField& field) {
  const uint8_t* at = reader.Take(field.size);
  if (field.size == 4) return bytes::read_i32_le(at);
  if (field.kind == FieldKind::MachineNumber) return bytes::read_u16_le(at);
  return bytes::read_i16_le(at);
}

// Puts a value just read onto its page. The weight fields, IJkeenheid and
// LowLevel are shown afterwards in the unit the configuration asks for.
void ShowOnPage(const FileField& field, int32_t value) {
  ui::ScreenTable& page = field.page();
  const auto word = static_cast<int16_t>(value);
  switch (field.kind) {
    case FieldKind::MachineNumber:
      ui::SetObjectLong(page, field.object_id, value);
      break;
    case FieldKind::Count:
      ui::SetObjectInt(page, field.object_id, word);
      break;
    case FieldKind::Milliseconds:
      ui::SetObjectFloat(page, field.object_id, static_cast<float>(word) / 1000.0f, 3);
      break;
    case FieldKind::Flag:
      ui::SetObjectFlag(page, field.object_id, word);
      break;
    case FieldKind::Weight:
    case FieldKind::ScaleInterval:
    case FieldKind::Kilograms:
    case FieldKind::Spare:
      break;
  }
}

// Every field with a place on the pages: the file's fields, then LowLevel.
constexpr std::size_t kFieldCount = std::size(kFields) + 1;

const FileField& FieldAt(std::size_t index) { return index < std::size(kFields) ? kFields[index] : kLowLevel; }

// The value of each field as the pages stand for it after a load: as read
// from the file (a zero span before it is taken as 1), or the record's own
// for a field the file does not hold.
using HeldValues = std::array<int32_t, kFieldCount>;

HeldValues RecordValues() {
  HeldValues values{};
  for (std::size_t i = 0; i < kFieldCount; ++i)
    if (FieldAt(i).kind != FieldKind::Spare) values[i] = FieldAt(i).get(machine_config);
  return values;
}

int32_t LoadField(FileReader& reader, const FileField& field) {
  const int32_t value = ReadValue(reader, field);
  if (field.kind == FieldKind::Spare) return value;
  field.set(machine_config, value);
  ShowOnPage(field, value);
  return value;
}

// Without a file the pages show the values the console runs with, not the
// texts their tables start with.
void ShowRecordOnPages() {
  for (std::size_t i = 0; i < kFieldCount; ++i)
    if (FieldAt(i).kind != FieldKind::Spare) ShowOnPage(FieldAt(i), FieldAt(i).get(machine_config));
}

// A start-up problem is shown on the text console, where the engineer
// acknowledges it with any key; once the console runs, in a box over the
// main screen.
void ReportLoadProblem(std::string_view text) {
  if (app::switches.DisplayReady != 0) {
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
  int16_t MachineConfig::*span = nullptr;
  std::string_view report;
};

constexpr SpanGuard kSpanGuards[] = {
    {&MachineConfig::GSpan, "G-Span = 0"},
    {&MachineConfig::VSpan, "V-Span = 0"},
};

void GuardZeroSpans() {
  for (const SpanGuard& guard : kSpanGuards) {
    if (machine_config.*guard.span != 0) continue;
    ReportLoadProblem(guard.report);
    machine_config.*guard.span = 1;
  }
}

void ReadFile(std::span<const uint8_t> contents, HeldValues& held) {
  FileReader reader(contents);
  const uint8_t* version_bytes = reader.Take(kVersionSize);
  const std::string version(reinterpret_cast<const char*>(version_bytes), kVersionSize);
  for (std::size_t i = 0; i < std::size(kFields); ++i) held[i] = LoadField(reader, kFields[i]);
  GuardZeroSpans();
  if (version != kVersionWithoutLowLevel) held[kFieldCount - 1] = LoadField(reader, kLowLevel);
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
  std::array<ShownField, kFieldCount> fields;
  bool pounds = false;
};

ShownPages shown_pages;

bool HasText(FieldKind kind) { return kind != FieldKind::Flag && kind != FieldKind::Spare; }
bool InDisplayUnit(FieldKind kind) { return kind == FieldKind::Weight || kind == FieldKind::Kilograms; }

std::string_view TextOnPage(const FileField& field) { return ui::TextOf(ui::FindObject(field.page(), field.object_id)); }

void RememberShownPages(const HeldValues& held) {
  shown_pages.loaded = true;
  shown_pages.pounds = ui::GetObjectFlag(ConfigPage3(), 445) != 0;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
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
  return app::TruncateClamped<int32_t>(product);
}

int32_t PoundsToKilograms(int32_t pounds) {
  return app::TruncateClamped<int32_t>(pounds / kPoundsPerKilogram + 0.5);
}

// The value of one field as the pages show it, in grams, milliseconds or
// kilograms. A text that is not a number leaves the record's value.
int32_t ValueOnPage(const FileField& field, bool pounds) {
  ui::ScreenTable& page = field.page();
  const int16_t id = field.object_id;
  switch (field.kind) {
    case FieldKind::MachineNumber: {
      int32_t number = field.get(machine_config);
      ui::GetObjectLong(page, id, number);
      return number & 0xFFFF;
    }
    case FieldKind::Count:
    case FieldKind::ScaleInterval:
    case FieldKind::Kilograms: {
      int16_t value = static_cast<int16_t>(field.get(machine_config));
      ui::GetObjectInt(page, id, value);
      return field.kind == FieldKind::Kilograms && pounds ? PoundsToKilograms(value) : value;
    }
    case FieldKind::Milliseconds:
    case FieldKind::Weight: {
      float decimal = 0.0f;
      ui::GetObjectFloat(page, id, decimal);
      const int32_t thousandths = ThousandthsOf(decimal);
      return field.kind == FieldKind::Weight && pounds ? PoundsToKilograms(thousandths) : thousandths;
    }
    case FieldKind::Flag:
      return ui::GetObjectFlag(page, id);
    case FieldKind::Spare:
      break;
  }
  return 0;
}

class FileWriter {
 public:
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

  void Value(int32_t value, uint8_t size) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + size);
    if (size == 4) {
      bytes::write_u32_le(bytes_.data() + at, static_cast<uint32_t>(value));
    } else {
      bytes::write_u16_le(bytes_.data() + at, static_cast<uint16_t>(value));
      last_word_ = static_cast<uint16_t>(value);
    }
  }

  // The spare words repeat the word written just before them.
  void RepeatLastWord() { Value(last_word_, 2); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint16_t last_word_ = 0;
};

void SaveField(FileWriter& writer, std::size_t index, bool pounds) {
  const FileField& field = FieldAt(index);
  if (field.kind == FieldKind::Spare) {
    writer.RepeatLastWord();
    return;
  }
  const std::optional<int32_t> unchanged = UnchangedValue(index, pounds);
  writer.Value(unchanged ? *unchanged : ValueOnPage(field, pounds), field.size);
}

std::vector<uint8_t> FileFromPages() {
  // The Lbs check box, not the record, says which unit the pages show.
  const bool pounds = ui::GetObjectFlag(ConfigPage3(), 445) != 0;
  FileWriter writer;
  writer.Text(kCurrentVersion);
  for (std::size_t i = 0; i < kFieldCount; ++i) SaveField(writer, i, pounds);
  return writer.bytes();
}

}  // namespace

void LoadMachineConfig() {
  // The backup tab's entries for the firmware update and the USB stick
  // follow the -u and -s switches on the first load.
  static bool first_load = true;
  if (first_load) ApplyBackupEntryVisibility();
  first_load = false;
  const auto contents = platform::ReadFileBytes(platform::HostPath(kFileName), kFileSize);
  HeldValues held = RecordValues();
  if (contents) {
    ReadFile(*contents, held);
  } else {
    ShowRecordOnPages();
  }
  ComputeDerivedValues(machine_config);
  ApplyConfigToScreens();
  RememberShownPages(held);
}

void SaveMachineConfig() {
  const std::vector<uint8_t> contents = FileFromPages();
  if (!platform::WriteFileAtomically(platform::HostPath(kFileName), contents).empty())
    app::ErrorStop(std::string(kWriteError));
  LoadMachineConfig();
}

}  // namespace service
