// Sending the machine configuration: every row waits for the unit's
// acknowledgement (or Esc, or the link going down) before the next one goes.
#include "service/machine_config_send.h"

#include "link/command_queue.h"

namespace service {
namespace {

template <auto member>
int32_t Value(const MachineConfig& config) {
  return static_cast<int32_t>(config.*member);
}

// The machine number travels as its low 16 bits.
int32_t MachineNumberWord(const MachineConfig& config) { return static_cast<int32_t>(config.MachNr & 0xFFFF); }

// LowLevel goes in grams, as a 16-bit product: 33 kg arrives as 0x80E8.
int32_t LowLevelGrams(const MachineConfig& config) { return static_cast<int16_t>(config.LowLevel * 1000); }

using C = MachineConfig;
using W = MachineWordKind;

// Indexes 3 and 10 to 13 are not used. The spans, the converter zero and the
// weight limits reach the unit only through the derived values.
constexpr MachineWordRow kRows[] = {
    {0, W::Word, MachineNumberWord},
    {1, W::Word, Value<&C::Banen>},
    {2, W::Word, Value<&C::BNominaal>},
    {45, W::Flag, Value<&C::Lbs>},
    {4, W::Word, Value<&C::TarraStep>},
    {5, W::Flag, Value<&C::McBakLog>},
    {6, W::Flag, Value<&C::CheckLeeg>},
    {14, W::Word, Value<&C::VaanDelay>},
    {15, W::Flag, Value<&C::McTest>},
    {16, W::Flag, Value<&C::DroogTest>},
    {17, W::Word, Value<&C::RefGew>},
    {18, W::Word, Value<&C::MinRB>},
    {19, W::Word, Value<&C::GTarMax>},
    {20, W::Word, Value<&C::Naloop>},
    {21, W::Word, Value<&C::TeleDelay>},
    {32, W::Word, Value<&C::D32>},
    {41, W::Flag, Value<&C::BiDirect>},
    {42, W::Flag, Value<&C::Telescoop>},
    {43, W::Flag, Value<&C::DubbelAf>},
    {44, W::Flag, Value<&C::BiMidAf>},
    {7, W::Flag, Value<&C::TweeRijig>},
    {8, W::Flag, Value<&C::Opwarmtijd>},
    {9, W::Word, LowLevelGrams},
    {22, W::Long, Value<&C::D22>},
    {24, W::Long, Value<&C::D24>},
    {26, W::Long, Value<&C::D26>},
    {28, W::Long, Value<&C::D28>},
    {30, W::Long, Value<&C::D30>},
    {33, W::Long, Value<&C::D33>},
    {35, W::Long, Value<&C::D35>},
    {37, W::Long, Value<&C::D37>},
    {39, W::Long, Value<&C::D39>},
};

uint16_t WordOf(int32_t value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }

void SendRow(const MachineWordRow& row, int32_t value) {
  switch (row.kind) {
    case MachineWordKind::Word:
      unit_link::WriteConfigValue(row.index, static_cast<int16_t>(value));
      break;
    case MachineWordKind::Flag:
      unit_link::WriteConfigFlag(row.index, static_cast<int16_t>(value));
      break;
    case MachineWordKind::Long:
      unit_link::WriteConfigLong(row.index, value);
      break;
  }
}

}  // namespace

std::span<const MachineWordRow> MachineWordRows() { return kRows; }

std::vector<MachineWord> MachineWordsOf(const MachineConfig& config) {
  std::vector<MachineWord> words;
  for (const MachineWordRow& row : kRows) {
    const int32_t value = row.value(config);
    switch (row.kind) {
      case MachineWordKind::Word:
        words.push_back({row.index, WordOf(value)});
        break;
      case MachineWordKind::Flag:
        words.push_back({row.index, static_cast<uint16_t>(value != 0 ? 0xFFFF : 0)});
        break;
      case MachineWordKind::Long:
        words.push_back({row.index, WordOf(value / 65536)});
        words.push_back({static_cast<uint8_t>(row.index + 1), WordOf(value % 65536)});
        break;
    }
  }
  return words;
}

// A word that is not acknowledged is given up (Esc, or the link down) and the
// rest still go, each in its turn.
void SendMachineConfig() {
  for (const MachineWordRow& row : kRows) SendRow(row, row.value(machine_config));
}

}  // namespace service
