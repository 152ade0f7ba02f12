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

// value × n in 64.64 fixed point, rounded down (value below 1).
constexpr Wide fixed(Real value, std::uint64_t n) {
  return shifted_right(multiply(value.significand, n), -(value.exponent + SIGNIFICAND_BITS));
}

// The integer digits of x: the quotients x, x/10, ... above floor number `count`; the `wanted`
// most significant of them give the digits, the next one with the correction the rounding.
struct FarInteger {
  std::int32_t count;
  std::uint64_t digits;  // `wanted` decimal digits
  bool round_up;
};
inline constexpr int FAR_DIGITS_MOST = 17;  // wanted and the one after fit 10^18

// What far_integer_digits compares X = x / 10^k with, in 64.64 fixed point: they depend on the
// floor, the correction and the digits wanted alone, so a type computes them when the program is
// built. The quotient number k + wanted is the last above floor when X lies in
// (floor × 10^wanted, floor × 10^(wanted + 1)]: lower is the first rounded down and one unit more,
// upper the second rounded down. The rounding entry is the
// position of X after its last multiple of ten, plus the correction, rounded to the format: it
// reaches 5 from 5 − 2^-62 on, 2^-62 being 4 units of 2^-64 (the format's values below 5 lie
// 2^-61 apart; the tie goes to 5, the even one). With the correction's units c or c + 1, the
// entry is 5 or more where the position is at least up_from, less where it is below down_below.
struct IntegerBounds {
  Wide lower, upper;
  Wide up_from, down_below;
};
inline constexpr std::uint64_t ENTRY_FIVE = 5, MIDPOINT_BELOW_FIVE = 4;

constexpr IntegerBounds integer_bounds(Real floor, Real correction, int wanted) {
  const std::uint64_t c = fixed(correction, 1).low;
  const Wide midpoint = minus(Wide{ENTRY_FIVE, 0}, Wide{0, MIDPOINT_BELOW_FIVE});
  return {plus(fixed(floor, DECIMAL_POWERS[wanted]), 1), fixed(floor, DECIMAL_POWERS[wanted + 1]),
          minus(midpoint, Wide{0, c}), minus(midpoint, Wide{0, c + 1})};
}

bool far_integer_digits(Real x, int wanted, const IntegerBounds& bounds, FarInteger& out);

// The first `wanted` digits of a tiny x in the exponent form: x multiplied by ten `steps` times
// reaches limit; plus the correction and the addend, its digits follow without a carry.
struct FarFraction {
  std::int32_t steps;
  std::uint64_t digits;  // `wanted` decimal digits, the first not 0
};
bool far_fraction_digits(Real x, int wanted, Real limit, Real correction, Real addend,
                         FarFraction& out);

}  // namespace exact
