/*
 * Turns a machine configuration into a list of name and value pairs for the audit trail. A fixed
 * table pairs each page name with a getter made from a member pointer. MachineConfigValues walks
 * that table in order, reads each member, casts it to long and writes it as decimal text. The
 * output follows the table's order, so a new field needs only a new entry in kFields.
 */
#include "service/machine_config_values.h"

#include <string>

namespace service {

namespace {

struct NamedField {
  const char* name;
  long (*get)(const formats::MachineConfig&);
};

// There is one instantiation per member pointer, so every entry fits the plain function-pointer
// type of NamedField::get whatever the member's own type. A member that cannot be cast to long
// fails to compile here.
template <auto member>
long Get(const formats::MachineConfig& config) {
  return static_cast<long>(config.*member);
}

using C = formats::MachineConfig;

constexpr NamedField kFields[] = {
    {"MachNr", Get<&C::MachNr>},       {"Bouwjaar", Get<&C::Bouwjaar>},     {"Banen", Get<&C::Banen>},
    {"RefGew", Get<&C::RefGew>},       {"MinSol", Get<&C::MinSol>},         {"MaxSol", Get<&C::MaxSol>},
    {"MinRB", Get<&C::MinRB>},         {"MaxRB", Get<&C::MaxRB>},           {"BNominaal", Get<&C::BNominaal>},
    {"TarraStep", Get<&C::TarraStep>}, {"Kaartnul", Get<&C::Kaartnul>},     {"GSpan", Get<&C::GSpan>},
    {"VSpan", Get<&C::VSpan>},         {"GTarMax", Get<&C::GTarMax>},       {"Naloop", Get<&C::Naloop>},
    {"TeleDelay", Get<&C::TeleDelay>}, {"VaanDelay", Get<&C::VaanDelay>},   {"IJkeenheid", Get<&C::IJkeenheid>},
    {"LowLevel", Get<&C::LowLevel>},   {"Losb", Get<&C::Losb>},             {"TestInfo", Get<&C::TestInfo>},
    {"McBakLog", Get<&C::McBakLog>},   {"CheckLeeg", Get<&C::CheckLeeg>},   {"McTest", Get<&C::McTest>},
    {"FlashOnly", Get<&C::FlashOnly>}, {"DroogTest", Get<&C::DroogTest>},   {"BiDirect", Get<&C::BiDirect>},
    {"Telescoop", Get<&C::Telescoop>}, {"DubbelAf", Get<&C::DubbelAf>},     {"BiMidAf", Get<&C::BiMidAf>},
    {"Lbs", Get<&C::Lbs>},             {"TweeRijig", Get<&C::TweeRijig>},   {"Opwarmtijd", Get<&C::Opwarmtijd>},
    {"Afronden", Get<&C::Afronden>},   {"FAfvoer", Get<&C::FAfvoer>},
};

}  // namespace

std::vector<machine_events::NamedValue> MachineConfigValues(const formats::MachineConfig& config) {
  std::vector<machine_events::NamedValue> values;
  // Each value is formatted after the cast to long, so a member holding -5 becomes the text "-5".
  for (const NamedField& field : kFields) values.push_back({field.name, std::to_string(field.get(config))});
  return values;
}

}  // namespace service
