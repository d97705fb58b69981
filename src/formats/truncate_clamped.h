// Turning a computed weight (a product with the pound factor, a value from a
// field or a file) into an integer of a fixed width. Such values can lie
// outside the target's range (32767 g is 72238 thousandths of a pound); a
// plain conversion of those is undefined, so they are clamped to the
// nearest value the target can hold. Within the range the value is truncated
// toward zero, as every conversion of the console does.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace formats {

template <std::integral T>
T TruncateClamped(long double value) {
  if (std::isnan(value)) return 0;
  const long double truncated = std::trunc(value);
  if (truncated <= static_cast<long double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (truncated >= static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(truncated);
}

}  // namespace formats
