// What every load of the machine configuration changes on the screens: the
// weight fields of the configuration pages in kilograms or pounds, the limit
// of B Nominaal, the locked machine number, the objects of functions the
// machine does not have, and the weigh buckets it has.
#pragma once

namespace service {

// Run at the end of every load, after the derived values.
void ApplyConfigToScreens();

// Formats, limits and unit labels of the configuration pages' weight fields
// and LowLevel, for pounds or for kilograms.
void ApplyPoundPresentation();
void ApplyKilogramPresentation();

// The values the configuration pages show in the nine unit-dependent fields,
// converted when the Lbs switch changes: weights with three decimals,
// LowLevel in whole kilograms or pounds as a load shows it.
void ConvertPageWeightsToPounds();
void ConvertPageWeightsToKilograms();

}  // namespace service
