// What every load of the machine configuration changes on the screens: the
// weight fields of the configuration pages in kilograms or pounds, the limit
// of B Nominaal, the locked machine number; and, through the steps the
// screens register, the objects of functions the machine does not have and
// the weigh buckets it has.
#pragma once

#include <cstdint>

namespace service {

// Run at the end of every load, after the derived values: the pages' own
// steps, and between them the steps the screens registered, at the point
// each was given.
void ApplyConfigToScreens();

// Where a screen's step runs among the pages' steps: after the weight and
// delay masks of the pages, after their scale interval, or after the locked
// machine number (last). Steps of one point run in the order they were
// added.
enum class ConfigStage : uint8_t { AfterPageMasks, AfterScaleInterval, AfterMachineNumber };
using ConfigHook = void (*)();
void AddConfigHook(ConfigStage stage, ConfigHook hook);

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
