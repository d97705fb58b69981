/*
 * Holds the run's single machine configuration and formats its reference weight for display.
 */
#include "formats/machine_config.h"

#include <cstdio>
#include <cstdlib>

#include "formats/truncate_clamped.h"
#include "formats/weights.h"

namespace formats {

MachineConfig machine_config;

std::string ReferenceWeightText(const MachineConfig& config, char separator) {
  char text[32];
  const int grams = config.RefGew;
  if (config.Lbs == 0) {
    // RefGew 5000 with ',' gives "5,000 kg"; 250 gives "0,250 kg".
    std::snprintf(text, sizeof text, "%d%c%03d kg", grams / 1000, separator, grams % 1000);
  } else {
    // Wider than the 16-bit grams: 32767 g is 72.238 lb.
    const long thousandths = PoundThousandths(grams);
    std::snprintf(text, sizeof text, "%ld%c%03ld lb", thousandths / 1000, separator, std::labs(thousandths % 1000));
  }
  return text;
}

}  // namespace formats
