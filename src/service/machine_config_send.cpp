// Sending the machine configuration: every row waits until the unit has
// executed it before the next one goes.
#include "service/machine_config_send.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "formats/switches.h"
#include "link/command_queue.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/message_texts.h"
#include "ui/message_box.h"
#include "ui/render.h"

namespace service {
namespace {

// Present while a send has begun and not every word was executed.
constexpr const char* kUnfinishedSendMark = "ZENDEN.JNL";
// "The unit did not get the whole configuration: send it again?"
constexpr int kMsgSendAgain = 444;

template <auto member>
int32_t Value(const formats::MachineConfig& config) {
  return static_cast<int32_t>(config.*member);
}

// The machine number travels as its low 16 bits.
int32_t MachineNumberWord(const formats::MachineConfig& config) { return static_cast<int32_t>(config.MachNr & 0xFFFF); }

// LowLevel goes in grams, as a 16-bit product: 33 kg arrives as 0x80E8.
int32_t LowLevelGrams(const formats::MachineConfig& config) { return static_cast<int16_t>(config.LowLevel * 1000); }

using C = formats::MachineConfig;
using W = MachineWordKind;

// Indexes 3 and 10 to 13 are not used. The spans, the converter zero and the
// weight limits reach the unit only through the derived values.
constexpr MachineWordRow kRows[] = {
    {0, W::Word, MachineNumberWord, "MachNr"},
    {1, W::Word, Value<&C::Banen>, "Banen"},
    {2, W::Word, Value<&C::BNominaal>, "BNominaal"},
    {45, W::Flag, Value<&C::Lbs>, "Lbs"},
    {4, W::Word, Value<&C::TarraStep>, "TarraStep"},
    {5, W::Flag, Value<&C::McBakLog>, "McBakLog"},
    {6, W::Flag, Value<&C::CheckLeeg>, "CheckLeeg"},
    {14, W::Word, Value<&C::VaanDelay>, "VaanDelay"},
    {15, W::Flag, Value<&C::McTest>, "McTest"},
    {16, W::Flag, Value<&C::DroogTest>, "DroogTest"},
    {17, W::Word, Value<&C::RefGew>, "RefGew"},
    {18, W::Word, Value<&C::MinRB>, "MinRB"},
    {19, W::Word, Value<&C::GTarMax>, "GTarMax"},
    {20, W::Word, Value<&C::Naloop>, "Naloop"},
    {21, W::Word, Value<&C::TeleDelay>, "TeleDelay"},
    {32, W::Word, Value<&C::D32>, "D32"},
    {41, W::Flag, Value<&C::BiDirect>, "BiDirect"},
    {42, W::Flag, Value<&C::Telescoop>, "Telescoop"},
    {43, W::Flag, Value<&C::DubbelAf>, "DubbelAf"},
    {44, W::Flag, Value<&C::BiMidAf>, "BiMidAf"},
    {7, W::Flag, Value<&C::TweeRijig>, "TweeRijig"},
    {8, W::Flag, Value<&C::Opwarmtijd>, "Opwarmtijd"},
    {9, W::Word, LowLevelGrams, "LowLevel"},
    {22, W::Long, Value<&C::D22>, "D22"},
    {24, W::Long, Value<&C::D24>, "D24"},
    {26, W::Long, Value<&C::D26>, "D26"},
    {28, W::Long, Value<&C::D28>, "D28"},
    {30, W::Long, Value<&C::D30>, "D30"},
    {33, W::Long, Value<&C::D33>, "D33"},
    {35, W::Long, Value<&C::D35>, "D35"},
    {37, W::Long, Value<&C::D37>, "D37"},
    {39, W::Long, Value<&C::D39>, "D39"},
};

uint16_t WordOf(int32_t value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }

int16_t SendRow(const MachineWordRow& row, int32_t value) {
  switch (row.kind) {
    case MachineWordKind::Word:
      return unit_link::WriteConfigValue(row.index, static_cast<int16_t>(value));
    case MachineWordKind::Flag:
      return unit_link::WriteConfigFlag(row.index, static_cast<int16_t>(value));
    case MachineWordKind::Long:
      return unit_link::WriteConfigLong(row.index, value);
  }
  return 0;
}

}  // namespace

std::span<const MachineWordRow> MachineWordRows() { return kRows; }

std::vector<MachineWord> MachineWordsOf(const formats::MachineConfig& config) {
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

// The words go in their order and each must be executed before the next:
// a word the unit did not take would leave it running with a configuration
// that is neither the old one nor the new, so the rest is not sent and the
// operator is told which word is missing.
int16_t SendMachineConfig(std::string* not_sent) {
  const std::string_view mark = "Zenden naar de weegunit begonnen\n";
  platform::WriteFileAtomically(kUnfinishedSendMark, std::span(reinterpret_cast<const uint8_t*>(mark.data()), mark.size()));
  for (const MachineWordRow& row : kRows) {
    if (SendRow(row, row.value(formats::machine_config)) != 0) continue;
    char what[48];
    std::snprintf(what, sizeof what, "Machinewoord %d (%s)", row.index, row.name);
    if (not_sent != nullptr) *not_sent = what;
    if (formats::switches.DisplayReady != 0 && ui::CurrentTable() != nullptr) ui::ShowValueNotWritten(*ui::CurrentTable(), what);
    return 0;
  }
  platform::RemoveFile(kUnfinishedSendMark);
  return 1;
}

void OfferUnfinishedConfigurationSend() {
  if (!platform::FileExists(kUnfinishedSendMark)) return;
  machine_events::Announce(machine_events::ServiceAction{
      platform::CalendarMs(), machine_events::ServiceKind::ConfigurationSent, machine_events::AccessLevel::Operator,
      "mach.cfg", {{"verzonden", "", "onvolledig: het zenden is niet afgemaakt"}}});
  ui::ScreenTable* under = ui::CurrentTable();
  if (under == nullptr) return;
  if (ui::ShowMessageBox(*under, ui::MessageText(ui::MSG_ATTENTION), ui::MessageText(kMsgSendAgain),
                         ui::BOX_YES_NO + ui::BOX_RED_TITLE) != 1)
    return;
  std::string not_sent;
  const int16_t sent = SendMachineConfig(&not_sent);
  machine_events::Announce(machine_events::ServiceAction{
      platform::CalendarMs(), machine_events::ServiceKind::ConfigurationSent, machine_events::AccessLevel::Operator,
      "mach.cfg", {{"verzonden", "", sent != 0 ? "alle machinewoorden" : "afgebroken bij " + not_sent + " en verder"}}});
}

}  // namespace service
