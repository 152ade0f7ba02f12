// x × 10^k from a table of powers of ten with 128-bit significands, and the digits it certifies.
#include "realtext/far_digits.h"

#include <array>
#include <bit>

namespace exact {

namespace {

// A power of ten as significand × 2^exponent, the significand's top bit set; never above the
// power, and below it by less than 2^-126 of it.
struct Power {
  Wide significand;
  std::int32_t exponent;
};

// The powers are built in three words, so that five thousand truncated steps stay far below that.
struct Limbs {
  std::uint64_t w[3];  // most significant first, its top bit set
  std::int32_t exponent;
};

constexpr std::uint64_t TEN = 10;

constexpr Limbs times_ten(Limbs x) {
  std::uint64_t carry = 0;
  for (int i = 2; i >= 0; --i) {
    const Wide p = plus(product(x.w[i], TEN), carry);
    x.w[i] = p.low;
    carry = p.high;
  }
  const int s = 64 - std::countl_zero(carry);  // 3 or 4: ten times the top bit
  x.w[2] = x.w[2] >> s | x.w[1] << (64 - s);
  x.w[1] = x.w[1] >> s | x.w[0] << (64 - s);
  x.w[0] = x.w[0] >> s | carry << (64 - s);
  x.exponent += s;
  return x;
}

constexpr Limbs tenth_of(Limbs x) {
  std::uint64_t rest = 0;
  for (std::uint64_t& w : x.w) {  // long division, 32 bits at a time
    const std::uint64_t upper = rest << 32 | w >> 32;
    const std::uint64_t lower = (upper % TEN) << 32 | (w & 0xFFFFFFFF);
    w = (upper / TEN) << 32 | lower / TEN;
    rest = lower % TEN;
  }
  const int s = std::countl_zero(x.w[0]);  // 3 or 4
  x.w[0] = x.w[0] << s | x.w[1] >> (64 - s);
  x.w[1] = x.w[1] << s | x.w[2] >> (64 - s);
  x.w[2] <<= s;
  x.exponent -= s;
  return x;
}

constexpr Limbs ONE{{INTEGER_BIT, 0, 0}, -191};
constexpr Power power_of(Limbs x) { return {{x.w[0], x.w[1]}, x.exponent + 64}; }

// 10^k = 10^(32a) × 10^b: the first table for a from −155 to 155, which covers every k of the
// format's values, the second exact.
constexpr int STRIDE = 32;
constexpr int STRIDES = 155;

constexpr auto LARGE = [] {
  std::array<Power, 2 * STRIDES + 1> table{};
  Limbs up = ONE, down = ONE;
  for (int a = 0; a <= STRIDES; ++a) {
    table[STRIDES + a] = power_of(up);
    table[STRIDES - a] = power_of(down);
    for (int i = 0; i < STRIDE; ++i) {
      up = times_ten(up);
      down = tenth_of(down);
    }
  }
  return table;
}();

constexpr auto SMALL = [] {
  std::array<Power, STRIDE> table{};
  Limbs power = ONE;
  for (Power& p : table) {
    p = power_of(power);
    power = times_ten(power);
  }
  return table;
}();

constexpr auto DECIMAL = [] {
  std::array<std::uint64_t, FAR_DIGITS_MOST + 2> table{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : table) {
    p = power;
    power *= TEN;
  }
  return table;
}();

// The top 128 bits of a × b, and the power of two they count in.
Power times(const Power& a, const Power& b) {
  const Wide hh = product(a.significand.high, b.significand.high);
  const Wide hl = product(a.significand.high, b.significand.low);
  const Wide lh = product(a.significand.low, b.significand.high);
  const std::uint64_t ll = product(a.significand.low, b.significand.low).high;
  const Wide middle = plus(plus(Wide{0, hl.low}, lh.low), ll);
  Wide top = plus(plus(plus(hh, hl.high), lh.high), middle.high);
  std::int32_t exponent = a.exponent + b.exponent + 128;
  if ((top.high & INTEGER_BIT) == 0) {
    top = {top.high << 1 | top.low >> 63, top.low << 1 | middle.low >> 63};
    --exponent;
  }
  return {top, exponent};
}

// value × n in 64.64 fixed point, rounded down (value below 1).
Wide fixed(Real value, std::uint64_t n) {
  return shifted_right(product(value.significand, n), -(value.exponent + SIGNIFICAND_BITS));
}

// How far, in units of 2^-64 and with the scaling's slack, a chain of `steps` roundings can
// drift from value: value × ((1 + 2^-64)^steps − 1) stays below value × (steps + 1) × 2^-64.
// 0 from a quarter unit on: so wide a band is hardly ever clear, and the bands built on it stay
// far from overflowing.
std::uint64_t drift(Wide value, std::int32_t steps) {
  const Wide d = product(value.high + 1, static_cast<std::uint64_t>(steps) + 1);
  constexpr std::uint64_t QUARTER = 1ull << 62;
  if (d.high != 0 || d.low >= QUARTER) return 0;
  return d.low + 2 * SCALING_SLACK;
}

// The decimal exponent of 2^binary, rounded down (to within one).
std::int32_t decimal_exponent(std::int32_t binary) {
  constexpr std::int64_t LOG10_2 = 1262611;  // log10(2) × 2^22
  return static_cast<std::int32_t>((static_cast<std::int64_t>(binary) * LOG10_2) >> 22);
}

}  // namespace

bool scaled(Real x, std::int32_t k, Wide& result) {
  const std::int32_t a = k >= 0 ? k / STRIDE : -((STRIDE - 1 - k) / STRIDE);
  if (a < -STRIDES || a > STRIDES) return false;
  const Power power = times(LARGE[a + STRIDES], SMALL[k - a * STRIDE]);
  const Wide upper = product(x.significand, power.significand.high);
  const Wide lower = product(x.significand, power.significand.low);
  const Wide top = plus(upper, lower.high);  // × 2^(x.exponent + power.exponent + 64)
  const std::int32_t shift = -(x.exponent + power.exponent + 2 * SIGNIFICAND_BITS);
  if (shift < 0) return false;
  result = shift >= 2 * SIGNIFICAND_BITS ? Wide{0, 0} : shifted_right(top, shift);
  return true;
}

bool far_integer_digits(Real x, int wanted, Real floor, Real correction, FarInteger& out) {
  // The quotient number k + wanted is the last above floor when X = x / 10^k lies in
  // (floor × 10^wanted, floor × 10^(wanted + 1)].
  const Wide lower = plus(fixed(floor, DECIMAL[wanted]), 1);
  const Wide upper = fixed(floor, DECIMAL[wanted + 1]);
  std::int32_t k = decimal_exponent(x.exponent + SIGNIFICAND_BITS - 1) - wanted;
  for (int tries = 0; tries < 3; ++tries) {
    Wide X;
    if (!scaled(x, -k, X)) {
      ++k;
      continue;
    }
    const std::int32_t count = k + wanted + 1;
    const std::uint64_t d = drift(X, count);
    if (d == 0) return false;
    if (!less(lower, minus(X, Wide{0, d}))) {
      if (!less(lower, plus(X, d))) {
        --k;
        continue;
      }
      return false;
    }
    if (less(upper, plus(X, d))) {
      if (less(upper, minus(X, Wide{0, d}))) {
        ++k;
        continue;
      }
      return false;
    }
    // The whole parts of X / 10^j for j ≥ 1 hold where no multiple of ten is within d.
    const std::uint64_t last = X.high % TEN, rest = X.low;
    if ((last == 0 && rest <= d) || (last == TEN - 1 && rest >= ~0ull - d)) return false;
    // The rounding: (last + rest) + correction rounds to 5 or more from 5 − 2^-62 on, the midpoint
    // below 5 (4 units), with the correction's units c or c + 1.
    const std::uint64_t c = fixed(correction, 1).low;
    constexpr std::uint64_t FIVE = 5, MIDPOINT_BELOW = 4;
    const Wide value{last, rest};
    if (!less(minus(value, Wide{0, d}), minus(Wide{FIVE, 0}, Wide{0, MIDPOINT_BELOW + c}))) {
      out = {count, X.high / TEN, true};
      return true;
    }
    if (less(plus(value, d), minus(Wide{FIVE, 0}, Wide{0, MIDPOINT_BELOW + c + 1}))) {
      out = {count, X.high / TEN, false};
      return true;
    }
    return false;
  }
  return false;
}

bool far_fraction_digits(Real x, int wanted, Real limit, Real correction, Real addend,
                         FarFraction& out) {
  // The product number k is the first at limit or above when Z = x × 10^(k + wanted) lies in
  // [limit × 10^wanted, limit × 10^(wanted + 1)).
  const Wide lower = plus(fixed(limit, DECIMAL[wanted]), 1);
  const Wide upper = fixed(limit, DECIMAL[wanted + 1]);
  std::int32_t k = -decimal_exponent(x.exponent + SIGNIFICAND_BITS) - 1;
  for (int tries = 0; tries < 4; ++tries) {
    Wide Z;
    if (!scaled(x, k + wanted, Z)) {
      --k;
      continue;
    }
    const std::uint64_t d = drift(Z, k);
    if (d == 0) return false;
    if (less(minus(Z, Wide{0, d}), lower)) {
      if (less(plus(Z, d), lower)) {
        ++k;
        continue;
      }
      return false;
    }
    if (!less(plus(Z, d), upper)) {
      if (!less(minus(Z, Wide{0, d}), upper)) {
        --k;
        continue;
      }
      return false;
    }
    // The digits are those of (Z + correction + addend) × 10^wanted rounded down, as long as no
    // whole number lies within the drift, the two sums' roundings and those of the digits
    // (together below 2^-62, so 4 × 10^wanted units, below 2^61), and no carry reaches a new
    // first digit.
    const Wide sum =
        plus(plus(Z, fixed(correction, DECIMAL[wanted])), fixed(addend, DECIMAL[wanted]));
    const std::uint64_t band = d + 4 * DECIMAL[wanted] + 2;
    if (!less(plus(sum, band), Wide{DECIMAL[wanted], 0})) return false;
    if (sum.low <= band || sum.low >= ~0ull - band) return false;
    out = {k, sum.high};
    return true;
  }
  return false;
}

}  // namespace exact
