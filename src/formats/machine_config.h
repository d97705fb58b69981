// The machine configuration: the weigher this console drives (machine number,
// number of lanes, weight ranges, load-cell calibration constants, delays and
// option switches). One record for the whole run, replaced by every load of
// c:\vxwork\mach.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "formats/weights.h"

namespace formats {

struct MachineConfig {
  uint32_t MachNr = 0;  // 16 significant bits
  int16_t Bouwjaar = 2002;
  int16_t Banen = 10;      // feeder lanes, one weigh bucket each (9..16)
  int16_t RefGew = 5000;   // g, calibration weight
  int16_t MinSol = 2500;   // g, lowest program target weight
  int32_t MaxSol = 60000;  // g, highest program target weight
  int16_t MinRB = 100;     // g
  int16_t MaxRB = 5200;    // g
  int16_t BNominaal = 5;
  int16_t TarraStep = 40;  // g
  int16_t Kaartnul = 25;   // converter counts
  int16_t GSpan = 7100;    // g, never 0 after a load
  int16_t VSpan = 3955;    // converter counts, never 0 after a load
  int16_t GTarMax = 200;   // g
  int16_t Naloop = 5000;   // ms
  int16_t TeleDelay = 1200;  // ms
  int16_t VaanDelay = 100;   // ms
  int16_t IJkeenheid = 0;    // scale interval for rounded display
  int16_t LowLevel = 0;      // kg

  int16_t Losb = 0;
  int16_t TestInfo = 0;
  int16_t McBakLog = 0;
  int16_t CheckLeeg = 0;
  int16_t McTest = 0;
  int16_t FlashOnly = 1;
  int16_t DroogTest = 0;
  int16_t BiDirect = 1;
  int16_t Telescoop = 0;
  int16_t DubbelAf = 0;
  int16_t BiMidAf = 0;
  int16_t Lbs = 0;
  int16_t TweeRijig = 0;
  int16_t Opwarmtijd = 0;
  int16_t Afronden = 0;
  int16_t FAfvoer = 0;

  // Values for the weighing unit, derived after every load and named after
  // the machine word at which each is sent.
  int32_t D22 = 0;
  int32_t D24 = 0;
  int32_t D26 = 0;
  int32_t D28 = 0;
  int32_t D30 = 0;
  int16_t D32 = 0;
  int32_t D33 = 0;
  int32_t D35 = 0;
  int32_t D37 = 0;
  int32_t D39 = 0;

  bool operator==(const MachineConfig&) const = default;
};

extern MachineConfig machine_config;

// The machine configuration on drive C.
constexpr const char* kMachineConfigFile = "c:\\vxwork\\mach.cfg";

// kPoundsPerKilogram, wherever weights are shown or entered in pounds, is
// in formats/weights.h.

// The reference weight as the technician reads it, in the machine's display
// unit and with the language's decimal separator: "5.000 kg" in English,
// "5,000 kg" in Dutch (where "5.000 kg" reads as five thousand), "11.023 lb"
// in pounds.
std::string ReferenceWeightText(const MachineConfig& config, char separator);

}  // namespace formats
