// A program record's bytes: read and written back whole, the name's
// twenty characters apart from the byte after them, which another console
// may have used and which is kept as the file has it.
#include "formats/weighing_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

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

// The words sit where the unit and other consoles expect them, and each
// word's bytes change only that word: a table entry at a wrong or
// overlapping offset would move one setting into another.
TEST(WeighingProgramBytes, EachWordIsItsOwnTwoBytesWhereTheFileHasIt) {
  const struct {
    const char* name;
    std::size_t offset;
  } kKnown[] = {{"targetWeight", 0}, {"limitTolerance", 4}, {"bucketDischargeTime", 27},
                {"formatVersion", 53}, {"programFlags", 57}, {"dischargeBeltSpeed", 75}};
  for (const auto& known : kKnown) {
    const auto word = std::find_if(kProgramWords.begin(), kProgramWords.end(),
                                   [&](const ProgramWord& w) { return std::string(w.name) == known.name; });
    ASSERT_NE(word, kProgramWords.end()) << known.name;
    EXPECT_EQ(word->offset, known.offset) << known.name;
  }
  for (const ProgramWord& word : kProgramWords) {
    std::array<uint8_t, kProgramRecordSize> raw = NumberedRecord();
    const WeighingProgram before = DecodeProgram(raw);
    raw[word.offset] ^= 0xFF;
    raw[word.offset + 1] ^= 0xFF;
    const WeighingProgram after = DecodeProgram(raw);
    EXPECT_EQ(after.*word.member, static_cast<uint16_t>(~(before.*word.member))) << word.name;
    for (const ProgramWord& other : kProgramWords) {
      if (other.member == word.member) continue;
      EXPECT_EQ(after.*other.member, before.*other.member) << word.name << " moved " << other.name;
    }
    EXPECT_EQ(after.ButtonText(), before.ButtonText()) << word.name;
    EXPECT_EQ(after.reserved77, before.reserved77) << word.name;
  }
}

}  // namespace
}  // namespace formats
