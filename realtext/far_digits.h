// The digits of values far from 1, read off x × 10^k in 128-bit fixed point where the unit's long
// chain of roundings provably cannot have moved them. After i steps the chain lies within a factor
// (1 ± 2^-64)^i of the exact x × 10^∓i, so where that band holds no boundary the text depends on
// (a whole part, the rounding threshold, the end of the chain), the exact value decides as the
// chain would. Otherwise these answer false and the chain itself runs (exact.h).
#pragma once

#include <cstdint>

#include "realtext/exact.h"
#include "realtext/wide.h"

namespace exact {

// x × 10^k as a lower bound in 64.64 fixed point, at most SCALING_SLACK units of 2^-64 below the
// value; false when the value reaches 2^64 or k is beyond the table. The power lies below 10^k by
// less than 2^-124 of it (its table entries by 2^-126 each, their product's dropped bits by less),
// and the products drop less than two units more: on a value below 2^64 that is below 18 units
// of 2^-64, which SCALING_SLACK covers many times over. (Differential test: StrRealAgainstX87,
// whose DecimalEdges put values next to every boundary the digits depend on.)
inline constexpr std::uint64_t SCALING_SLACK = 1024;
bool scaled(Real x, std::int32_t k, Wide& result);

// The integer digits of x: the quotients x, x/10, ... above floor number `count`; the `wanted`
// most significant of them give the digits, the next one with the correction the rounding.
struct FarInteger {
  std::int32_t count;
  std::uint64_t digits;  // `wanted` decimal digits
  bool round_up;
};
inline constexpr int FAR_DIGITS_MOST = 17;  // wanted and the one after fit 10^18
bool far_integer_digits(Real x, int wanted, Real floor, Real correction, FarInteger& out);

// The first `wanted` digits of a tiny x in the exponent form: x multiplied by ten `steps` times
// reaches limit; plus the correction and the addend, its digits follow without a carry.
struct FarFraction {
  std::int32_t steps;
  std::uint64_t digits;  // `wanted` decimal digits, the first not 0
};
bool far_fraction_digits(Real x, int wanted, Real limit, Real correction, Real addend,
                         FarFraction& out);

}  // namespace exact
