// c:\vxwork\mach.cfg on disk: a five-character version text and then the
// fields one after another, little-endian, all 16-bit except MaxSol; weights
// in grams and times in milliseconds whatever unit the pages show them in.
// Files of version "04.16" end before LowLevel; the spare words are written
// as a copy of the word before them (unless the file replaced held them)
// and ignored on reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "formats/machine_config.h"

namespace formats {

constexpr std::size_t kMachineConfigFileSize = 97;
constexpr std::size_t kMachineConfigVersionSize = 5;
// The version every save writes, and the older version whose files end
// before LowLevel.
constexpr std::string_view kMachineConfigVersion = "05.07";
constexpr std::string_view kMachineConfigVersionWithoutLowLevel = "04.16";

// How a field is kept on disk (and so how the pages show it).
enum class ConfigFieldKind : uint8_t {
  MachineNumber,  // unsigned word; "%ld" on its page, low 16 bits saved
  Count,          // signed word; "%d" on its page
  Milliseconds,   // signed word; seconds with three decimals on its page
  Weight,         // grams; shown in kilograms or pounds
  ScaleInterval,  // signed word; shown with the unit-dependent fields
  Kilograms,      // LowLevel; shown in kilograms or pounds
  Flag,           // check box
  Spare,          // a copy of the word before it, ignored on reading
};

struct ConfigFileField {
  ConfigFieldKind kind = ConfigFieldKind::Spare;
  uint8_t size = 2;  // bytes on disk: 2, or 4 for MaxSol
  int32_t (*get)(const MachineConfig&) = nullptr;
  void (*set)(MachineConfig&, int32_t) = nullptr;
};

namespace config_field {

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
constexpr ConfigFileField Field(ConfigFieldKind kind, uint8_t size = 2) {
  return ConfigFileField{kind, size, &Get<member>, &Set<member>};
}

constexpr ConfigFileField Spare() { return ConfigFileField{}; }

using C = MachineConfig;
using K = ConfigFieldKind;

}  // namespace config_field

// Every field after the version, in file order; LowLevel last.
inline constexpr ConfigFileField kMachineConfigFields[] = {
    config_field::Field<&config_field::C::MachNr>(config_field::K::MachineNumber),
    config_field::Field<&config_field::C::Banen>(config_field::K::Count),
    config_field::Field<&config_field::C::BNominaal>(config_field::K::Count),
    config_field::Field<&config_field::C::TarraStep>(config_field::K::Weight),
    config_field::Field<&config_field::C::MaxSol>(config_field::K::Weight, 4),
    config_field::Field<&config_field::C::Bouwjaar>(config_field::K::Count),
    config_field::Field<&config_field::C::VaanDelay>(config_field::K::Milliseconds),
    config_field::Field<&config_field::C::RefGew>(config_field::K::Weight),
    config_field::Field<&config_field::C::MinRB>(config_field::K::Weight),
    config_field::Field<&config_field::C::MaxRB>(config_field::K::Weight),
    config_field::Field<&config_field::C::MinSol>(config_field::K::Weight),
    config_field::Field<&config_field::C::Kaartnul>(config_field::K::Count),
    config_field::Field<&config_field::C::GSpan>(config_field::K::Weight),
    config_field::Field<&config_field::C::VSpan>(config_field::K::Count),
    config_field::Field<&config_field::C::GTarMax>(config_field::K::Weight),
    config_field::Field<&config_field::C::Naloop>(config_field::K::Milliseconds),
    config_field::Field<&config_field::C::TeleDelay>(config_field::K::Milliseconds),
    config_field::Spare(),
    config_field::Field<&config_field::C::Losb>(config_field::K::Flag),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Field<&config_field::C::TestInfo>(config_field::K::Flag),
    config_field::Field<&config_field::C::McBakLog>(config_field::K::Flag),
    config_field::Field<&config_field::C::CheckLeeg>(config_field::K::Flag),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Spare(),
    config_field::Field<&config_field::C::McTest>(config_field::K::Flag),
    config_field::Field<&config_field::C::FlashOnly>(config_field::K::Flag),
    config_field::Field<&config_field::C::DroogTest>(config_field::K::Flag),
    config_field::Field<&config_field::C::BiDirect>(config_field::K::Flag),
    config_field::Field<&config_field::C::Telescoop>(config_field::K::Flag),
    config_field::Field<&config_field::C::DubbelAf>(config_field::K::Flag),
    config_field::Field<&config_field::C::Lbs>(config_field::K::Flag),
    config_field::Field<&config_field::C::BiMidAf>(config_field::K::Flag),
    config_field::Field<&config_field::C::TweeRijig>(config_field::K::Flag),
    config_field::Field<&config_field::C::Opwarmtijd>(config_field::K::Flag),
    config_field::Field<&config_field::C::Afronden>(config_field::K::Flag),
    config_field::Field<&config_field::C::IJkeenheid>(config_field::K::ScaleInterval),
    config_field::Field<&config_field::C::FAfvoer>(config_field::K::Flag),
    config_field::Field<&config_field::C::LowLevel>(config_field::K::Kilograms),
};

constexpr std::size_t kMachineConfigFieldCount = std::size(kMachineConfigFields);
// The fields of a file of the older version: all but LowLevel.
constexpr std::size_t kMachineConfigFieldsWithoutLowLevel = kMachineConfigFieldCount - 1;

// What a file held: its version text and the value of each field read, in
// field order (spares included), as far as the file went.
struct MachineConfigFileContents {
  std::string version;          // empty when the file is shorter than the version
  std::vector<int32_t> values;  // a field the file ended inside is left out
};

// Reads the version and as many fields as that version holds, stopping at
// the first field the file ends inside.
MachineConfigFileContents DecodeMachineConfigFile(std::span<const uint8_t> bytes);

// The file of the current version holding these values, one per field in
// field order (the spares' values are not used). A spare word is written as
// a copy of the word before it, or, where `earlier` (the file this one
// replaces) holds that spare word, as the earlier file has it: an older
// console may keep something there.
std::vector<uint8_t> EncodeMachineConfigFile(std::span<const int32_t, kMachineConfigFieldCount> values,
                                             std::span<const uint8_t> earlier = {});

}  // namespace formats
