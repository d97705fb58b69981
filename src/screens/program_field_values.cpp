/*
 * Names a program record's fields with their values as text: the button text first, then each word
 * of kProgramWords in table order.
 */
#include "screens/program_field_values.h"

#include <string>

namespace screens {

std::vector<machine_events::NamedValue> ProgramFieldValues(const formats::WeighingProgram& program) {
  std::vector<machine_events::NamedValue> values;
  values.push_back({"buttonText", program.ButtonText()});
  for (const formats::ProgramWord& word : formats::kProgramWords)
    values.push_back({word.name, std::to_string(program.*word.member)});
  return values;
}

}  // namespace screens
