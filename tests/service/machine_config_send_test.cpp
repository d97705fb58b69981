#include "service/machine_config_send.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace service {

// Failures show index and word.
void PrintTo(const MachineWord& word, std::ostream* out) {
  *out << "{" << int{word.index} << ", 0x" << std::hex << word.value << std::dec << "}";
}

}  // namespace service

namespace {

using formats::MachineConfig;
using service::MachineWord;

// A configuration whose every sent value differs from its neighbours, with
// flags other than 1 for on and derived values that need both halves.
formats::MachineConfig DistinctConfig() {
  formats::MachineConfig c;
  c.MachNr = 40000;
  c.Banen = 12;
  c.BNominaal = 6;
  c.Lbs = 1;
  c.TarraStep = 50;
  c.McBakLog = 0;
  c.CheckLeeg = 1;
  c.VaanDelay = 150;
  c.McTest = 5;
  c.DroogTest = 0;
  c.RefGew = 4500;
  c.MinRB = 120;
  c.GTarMax = 250;
  c.Naloop = 4500;
  c.TeleDelay = 1500;
  c.D32 = -2;
  c.BiDirect = 1;
  c.Telescoop = 0;
  c.DubbelAf = 1;
  c.BiMidAf = 0;
  c.TweeRijig = 1;
  c.Opwarmtijd = 0;
  c.LowLevel = 33;
  c.D22 = 0x00012345;
  c.D24 = 356480;
  c.D26 = -1;
  c.D28 = 2852;
  c.D30 = 160849;
  c.D33 = -2599808;
  c.D35 = 3200;
  c.D37 = -128;
  c.D39 = 115200;
  return c;
}

TEST(MachineConfigSend, WordsGoOutInTheirOrderWithTheirValues) {
  const std::vector<MachineWord> expected = {
      {0, 40000},   // machine number
      {1, 12},      // Banen
      {2, 6},       // BNominaal
      {45, 0xFFFF}, // Lbs
      {4, 50},      // TarraStep
      {5, 0},       // McBakLog
      {6, 0xFFFF},  // CheckLeeg
      {14, 150},    // VaanDelay
      {15, 0xFFFF}, // McTest
      {16, 0},      // DroogTest
      {17, 4500},   // RefGew
      {18, 120},    // MinRB
      {19, 250},    // GTarMax
      {20, 4500},   // Naloop
      {21, 1500},   // TeleDelay
      {32, 0xFFFE}, // D32
      {41, 0xFFFF}, // BiDirect
      {42, 0},      // Telescoop
      {43, 0xFFFF}, // DubbelAf
      {44, 0},      // BiMidAf
      {7, 0xFFFF},  // TweeRijig
      {8, 0},       // Opwarmtijd
      {9, 0x80E8},  // LowLevel 33 kg as the 16-bit product 33000
      {22, 0x0001}, {23, 0x2345},  // D22
      {24, 0x0005}, {25, 0x7080},  // D24 = 5 x 65536 + 28800
      {26, 0x0000}, {27, 0xFFFF},  // D26 = -1: quotient 0, remainder -1
      {28, 0x0000}, {29, 2852},    // D28
      {30, 0x0002}, {31, 29777},   // D30 = 2 x 65536 + 29777
      {33, 0xFFD9}, {34, 0x5480},  // D33 = -39 x 65536 - 43904
      {35, 0x0000}, {36, 3200},    // D35
      {37, 0x0000}, {38, 0xFF80},  // D37 = -128
      {39, 0x0001}, {40, 0xC200},  // D39 = 65536 + 49664
  };
  EXPECT_EQ(service::MachineWordsOf(DistinctConfig()), expected);
}

}  // namespace
