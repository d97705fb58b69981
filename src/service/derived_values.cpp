#include "service/derived_values.h"

#include <cmath>
#include <cstdint>

namespace service {
namespace {

// The console computed these in 32-bit long arithmetic: products wrap around
// and quotients truncate toward zero. Working in 64 bits and wrapping each
// intermediate result keeps that behaviour for any values a file may hold.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

int32_t Multiply(int32_t a, int32_t b) { return Wrap32(int64_t{a} * b); }

int32_t Divide(int32_t dividend, int32_t divisor) { return Wrap32(int64_t{dividend} / divisor); }

// The extended-precision result truncated to 32 bits. A result outside the
// 32-bit range gives the floating-point unit's "integer indefinite"
// (0x80000000), as the console's conversion did.
int32_t TruncateToLong(long double value) {
  const long double truncated = std::trunc(value);
  if (!(truncated >= -2147483648.0L && truncated <= 2147483647.0L)) return INT32_MIN;
  return static_cast<int32_t>(truncated);
}

// percent % of the reference weight in converter counts, times 128, in the
// order the console evaluated it: V x percent, x R, / (G x 100), x 128.
int32_t ReferenceShareCounts(int32_t v, int32_t g, int32_t r, int percent) {
  long double value = static_cast<long double>(v) * percent;
  value *= r;
  value /= static_cast<long double>(g) * 100;
  value *= 128;
  return TruncateToLong(value);
}

}  // namespace

void ComputeDerivedValues(formats::MachineConfig& config) {
  // A load never leaves a span at 0; a zero here is taken as 1, as the load does.
  const int32_t v = config.VSpan != 0 ? config.VSpan : 1;
  const int32_t g = config.GSpan != 0 ? config.GSpan : 1;
  const int32_t r = config.RefGew;
  const int32_t t = config.TarraStep;
  const int32_t k = config.Kaartnul;
  const int32_t m = config.GTarMax;

  // In this order: D33 is built from the 16-bit D32.
  config.D22 = ReferenceShareCounts(v, g, r, 98);
  config.D24 = Multiply(Divide(Multiply(v, r), g), 128);
  config.D26 = ReferenceShareCounts(v, g, r, 99);
  config.D28 = Divide(Multiply(Multiply(t, 128), v), g);
  config.D30 = Divide(Multiply(g, 89600), v);
  config.D32 = static_cast<int16_t>(Divide(Multiply(m + k, g), v));
  config.D33 = Multiply(config.D32, 128);
  config.D35 = Multiply(k, 128);
  config.D37 = Multiply(k - 3, 128);
  config.D39 = Multiply(k + 20, 2560);
}

}  // namespace service
