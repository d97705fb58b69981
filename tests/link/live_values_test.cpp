/*
 * Checks three helpers with fixed numbers: the overweight class of a pack's excess grams, the
 * packs-per-hour text from a ring of pack time stamps, and the program data block built for older
 * and newer program format versions. It also checks the machine data file name derived from a
 * program file name.
 */
#include "link/live_values.h"

#include <gtest/gtest.h>

#include "formats/weighing_program.h"
#include "link/program_transfer.h"

namespace unit_link {
namespace {

TEST(LiveValues, OverweightClasses) {
  // Zero or negative excess is class 0, and 2 g is class 1. Both 11 g and 12 g give class 10, and
  // anything above 25000 g stays at class 39.
  const std::pair<int, int> cases[] = {{0, 0},   {-5, 0},   {1, 0},     {2, 1},     {10, 9},
                                       {11, 10}, {12, 10},  {13, 11},   {300, 23},  {301, 24},
                                       {25000, 38}, {25001, 39}, {30000, 39}};
  for (const auto& [grams, expected] : cases) EXPECT_EQ(OverweightClass(grams), expected) << grams;
}

TEST(LiveValues, PacksPerHourFromTheRing) {
  RateRing ring;
  ring.Add(0);
  ring.Add(1000);
  EXPECT_EQ(ring.RateText(), "");
  // Two stamps give no rate yet. A third stamp gives two intervals in 2 s, which is 2 x 3600 / 2 =
  // 3600 packs an hour.
  ring.Add(2000);
  EXPECT_EQ(ring.RateText(), " 3600");
  for (int i = 3; i < 10; ++i) ring.Add(i * 1000);
  EXPECT_EQ(ring.count(), 10);
  EXPECT_EQ(ring.RateText(), " 3600");  // (10 - 1) x 3600 / 9 s
  ring.Add(9500);                       // the ring drops its oldest stamp
  EXPECT_EQ(ring.RateText(), " 3812");  // 9 x 3600 / 8.5 s
  ring.Clear();
  ring.Add(0);
  ring.Add(0);
  ring.Add(0);
  EXPECT_EQ(ring.RateText(), "#####");  // no time between them
}

TEST(ProgramBlock, OldAndNewFormats) {
  formats::WeighingProgram program;
  program.targetWeight = 1250;
  program.nominalBucketCount = 6;
  program.dischargeBeltSpeed = 55;
  program.bufferDischargeTime = 700;
  program.buffering = 1;
  program.programFlags = 0x0001;
  program.reservedWords = {1, 2, 3, 4, 5, 6};
  auto word = [](const DataBlock& block, int offset) { return (block[offset] << 8) | block[offset + 1]; };

  // An older format takes the machine's nominal count (5) rather than the program's 6, and sets
  // belt speed 10 rather than 55.
  program.formatVersion = 0x0300;
  DataBlock block = BuildProgramBlock(program, 5, false);
  EXPECT_EQ(word(block, 0), 1250);
  EXPECT_EQ(word(block, 4), 5);   // the machine's nominal count
  EXPECT_EQ(word(block, 8), 10);  // belt speed before 0x0411
  EXPECT_EQ(word(block, 28), 700);
  EXPECT_EQ(word(block, 30), 700);
  EXPECT_EQ(word(block, 32), 1);
  EXPECT_EQ(word(block, 38), 4);
  EXPECT_EQ(word(block, 44), 5);
  EXPECT_EQ(word(block, 46), 6);
  EXPECT_EQ(word(block, 80), 0xFFFF);

  program.formatVersion = 0x0507;
  block = BuildProgramBlock(program, 5, true);
  EXPECT_EQ(word(block, 4), 6);
  EXPECT_EQ(word(block, 8), 55);
  EXPECT_EQ(word(block, 58), 0x0001);  // 0x0411 and later: the flag is the program's own

  // BuildProgramBlock writes the flag into the block and into the program record it was given, so
  // callers see the record changed.
  program.formatVersion = 0x0410;
  program.buffering = 2;
  block = BuildProgramBlock(program, 5, true);
  EXPECT_EQ(word(block, 58), 0x0009);
  EXPECT_EQ(program.programFlags, 0x0009);  // set in the record itself
  EXPECT_EQ(word(block, 80), 0);
  EXPECT_EQ(MachineDataFileName("PRG_11.USR"), "PRG_11.MC");
}

}  // namespace
}  // namespace unit_link
