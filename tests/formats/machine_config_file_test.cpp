// The bytes of mach.cfg: decoding gives each field in file order, encoding
// gives back the same bytes (the spare words as copies of the word before
// them), and a file of the older version or a cut-off file yields only the
// fields it holds.
#include "formats/machine_config_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace formats {
namespace {

// A file of the given version whose fields hold 100, 101, ... in file order
// (MaxSol 70000, past a word), each spare holding the word before it.
std::vector<uint8_t> NumberedFile(std::string_view version, std::array<int32_t, kMachineConfigFieldCount>& values) {
  std::vector<uint8_t> file(version.begin(), version.end());
  int32_t last_word = 0;
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i) {
    const ConfigFileField& field = kMachineConfigFields[i];
    int32_t value = field.size == 4 ? 70000 : 100 + static_cast<int32_t>(i);
    if (field.kind == ConfigFieldKind::Spare) value = last_word;
    if (field.size == 2) last_word = value;
    values[i] = value;
    for (std::size_t b = 0; b < field.size; ++b) file.push_back(static_cast<uint8_t>(value >> (8 * b)));
  }
  return file;
}

TEST(MachineConfigFileBytes, DecodingAndEncodingGiveBackTheSameFile) {
  std::array<int32_t, kMachineConfigFieldCount> values{};
  const std::vector<uint8_t> file = NumberedFile(kMachineConfigVersion, values);
  ASSERT_EQ(file.size(), kMachineConfigFileSize);

  const MachineConfigFileContents decoded = DecodeMachineConfigFile(file);
  EXPECT_EQ(decoded.version, kMachineConfigVersion);
  EXPECT_EQ(decoded.values, std::vector<int32_t>(values.begin(), values.end()));

  // Spares are written from the word before them, whatever value they are given.
  std::array<int32_t, kMachineConfigFieldCount> with_spares_cleared = values;
  for (std::size_t i = 0; i < kMachineConfigFieldCount; ++i)
    if (kMachineConfigFields[i].kind == ConfigFieldKind::Spare) with_spares_cleared[i] = -1;
  EXPECT_EQ(EncodeMachineConfigFile(with_spares_cleared), file);
}

TEST(MachineConfigFileBytes, OldVersionAndCutOffFilesYieldOnlyTheFieldsTheyHold) {
  std::array<int32_t, kMachineConfigFieldCount> values{};
  std::vector<uint8_t> old_file = NumberedFile(kMachineConfigVersionWithoutLowLevel, values);
  old_file.resize(kMachineConfigFileSize - 2);
  EXPECT_EQ(DecodeMachineConfigFile(old_file).values.size(), kMachineConfigFieldsWithoutLowLevel);

  // The current version cut inside LowLevel, inside MaxSol (bytes 13..16) and
  // inside the version text.
  std::vector<uint8_t> file = NumberedFile(kMachineConfigVersion, values);
  const struct {
    std::size_t size;
    std::size_t fields;
  } kCuts[] = {{96, kMachineConfigFieldsWithoutLowLevel}, {15, 4}, {4, 0}};
  for (const auto& cut : kCuts) {
    const std::vector<uint8_t> cut_file(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut.size));
    const MachineConfigFileContents decoded = DecodeMachineConfigFile(cut_file);
    EXPECT_EQ(decoded.values.size(), cut.fields) << cut.size << " bytes";
    EXPECT_EQ(decoded.version.empty(), cut.size < 5) << cut.size << " bytes";
  }
}

}  // namespace
}  // namespace formats
