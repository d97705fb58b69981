#include "screens/program_field_values.h"

#include <string>

namespace screens {

std::vector<machine_events::NamedValue> ProgramFieldValues(const formats::WeighingProgram& program) {
  struct Word {
    const char* name;
    uint16_t formats::WeighingProgram::*member;
  };
  static constexpr Word kWords[] = {
      {"targetWeight", &formats::WeighingProgram::targetWeight},
      {"speedTolerance", &formats::WeighingProgram::speedTolerance},
      {"limitTolerance", &formats::WeighingProgram::limitTolerance},
      {"bucketDischargeTime", &formats::WeighingProgram::bucketDischargeTime},
      {"beltSpeed", &formats::WeighingProgram::beltSpeed},
      {"vibratorRunOnTime", &formats::WeighingProgram::vibratorRunOnTime},
      {"extraTime1", &formats::WeighingProgram::extraTime1},
      {"extraTime2", &formats::WeighingProgram::extraTime2},
      {"bufferDischargeTime", &formats::WeighingProgram::bufferDischargeTime},
      {"formatVersion", &formats::WeighingProgram::formatVersion},
      {"maxBucketWeight", &formats::WeighingProgram::maxBucketWeight},
      {"programFlags", &formats::WeighingProgram::programFlags},
      {"bucketCloseTime", &formats::WeighingProgram::bucketCloseTime},
      {"productWeight", &formats::WeighingProgram::productWeight},
      {"productFillTime", &formats::WeighingProgram::productFillTime},
      {"timeWeight", &formats::WeighingProgram::timeWeight},
      {"autoTareInterval", &formats::WeighingProgram::autoTareInterval},
      {"bufferCloseTime", &formats::WeighingProgram::bufferCloseTime},
      {"buffering", &formats::WeighingProgram::buffering},
      {"nominalBucketCount", &formats::WeighingProgram::nominalBucketCount},
      {"dischargeBeltSpeed", &formats::WeighingProgram::dischargeBeltSpeed},
  };
  std::vector<machine_events::NamedValue> values;
  values.push_back({"buttonText", program.ButtonText()});
  for (const Word& word : kWords) values.push_back({word.name, std::to_string(program.*word.member)});
  return values;
}

}  // namespace screens
