/*
 * Converts mach.cfg between bytes and one int32 value per entry of kMachineConfigFields, a table
 * that fixes both the order and the width of each field. Decoding accepts short and older files;
 * encoding always writes the current version.
 */
#include "formats/machine_config_file.h"

#include "formats/byte_order.h"

namespace formats {
namespace {

constexpr std::size_t FileSizeOfLayout() {
  std::size_t size = kMachineConfigVersionSize;
  for (const ConfigFileField& field : kMachineConfigFields) size += field.size;
  return size;
}
// 5 version bytes, 44 two-byte words and the 4-byte MaxSol make 97; a field added to the table
// without changing the size fails to compile.
static_assert(FileSizeOfLayout() == kMachineConfigFileSize, "mach.cfg holds 97 bytes");

int32_t ReadValue(const uint8_t* at, const ConfigFileField& field) {
  if (field.size == 4) return bytes::read_i32_le(at);
  // Read unsigned, so a stored 0xFFFF gives 65535 rather than -1.
  if (field.kind == ConfigFieldKind::MachineNumber) return bytes::read_u16_le(at);
  return bytes::read_i16_le(at);
}

}  // namespace

MachineConfigFileContents DecodeMachineConfigFile(std::span<const uint8_t> bytes) {
  MachineConfigFileContents contents;
  if (bytes.size() < kMachineConfigVersionSize) return contents;
  contents.version.assign(reinterpret_cast<const char*>(bytes.data()), kMachineConfigVersionSize);
  // Any version text other than "04.16", known or not, reads all 45 fields.
  const std::size_t fields = contents.version == kMachineConfigVersionWithoutLowLevel
                                 ? kMachineConfigFieldsWithoutLowLevel
                                 : kMachineConfigFieldCount;
  std::size_t position = kMachineConfigVersionSize;
  for (std::size_t i = 0; i < fields; ++i) {
    const ConfigFileField& field = kMachineConfigFields[i];
    // position never passes the size, so the difference cannot wrap; a file cut inside a field
    // ends the values there.
    if (bytes.size() - position < field.size) break;
    contents.values.push_back(ReadValue(bytes.data() + position, field));
    position += field.size;
  }
  return contents;
}

std::vector<uint8_t> EncodeMachineConfigFile(std::span<const int32_t, kMachineConfigFieldCount> values,
                                             std::span<const uint8_t> earlier) {
  std::vector<uint8_t> file(kMachineConfigVersion.begin(), kMachineConfigVersion.end());
  uint16_t last_word = 0;
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i) {
    const ConfigFileField& field = kMachineConfigFields[i];
    const std::size_t at = file.size();
    file.resize(at + field.size);
    if (field.size == 4) {
      bytes::write_u32_le(file.data() + at, static_cast<uint32_t>(values[i]));
      continue;
    }
    uint16_t word = static_cast<uint16_t>(values[i]);
    // With no earlier file, the first spare, at offset 41, repeats TeleDelay's word, for example
    // 1200.
    if (field.kind == ConfigFieldKind::Spare) word = earlier.size() >= at + 2 ? bytes::read_u16_le(earlier.data() + at) : last_word;
    bytes::write_u16_le(file.data() + at, word);
    last_word = word;
  }
  return file;
}

}  // namespace formats
