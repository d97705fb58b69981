// A program record's bytes: read and written back whole, the name's
// twenty characters apart from the byte after them, which another console
// may have used and which is kept as the file has it.
#include "formats/weighing_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace formats {
namespace {

std::array<uint8_t, kProgramRecordSize> NumberedRecord() {
  std::array<uint8_t, kProgramRecordSize> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 3 + 1);
  return raw;
}

TEST(WeighingProgramBytes, EveryByteComesBackAndTheNameIsTwentyCharacters) {
  std::array<uint8_t, kProgramRecordSize> raw = NumberedRecord();
  for (std::size_t i = 6; i < 26; ++i) raw[i] = static_cast<uint8_t>('A' + i - 6);  // a name of twenty letters
  raw[26] = 0x5A;                                                                   // and a byte after it
  const WeighingProgram program = DecodeProgram(raw);
  EXPECT_EQ(program.ButtonText(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(EncodeProgram(program), raw);

  // A name typed in place of it keeps that byte too.
  WeighingProgram renamed = program;
  renamed.SetButtonText("Kort");
  const std::array<uint8_t, kProgramRecordSize> written = EncodeProgram(renamed);
  EXPECT_EQ(DecodeProgram(written).ButtonText(), "Kort");
  EXPECT_EQ(written[26], 0x5A);
  for (std::size_t i = 10; i < 26; ++i) EXPECT_EQ(written[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace formats
