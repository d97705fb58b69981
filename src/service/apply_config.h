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

}  // namespace service
