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

// The powers are built in three words: each step by ten truncates less than 2^-191 of the value,
// so five thousand steps stay far below 2^-126.
struct Limbs {
  std::uint64_t w[3];  // most significant first, its top bit set
  std::int32_t exponent;
};

constexpr std::uint64_t TEN = 10;

constexpr Limbs times_ten(Limbs x) {
  std::uint64_t carry = 0;
  for (int i = 2; i >= 0; --i) {
    const Wide p = plus(multiply(x.w[i], TEN), carry);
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

// 1 as three words: the top bit of 192, at 2^191, times 2^-191.
constexpr int LIMB_BITS = 3 * SIGNIFICAND_BITS;
constexpr Limbs ONE{{INTEGER_BIT, 0, 0}, -(LIMB_BITS - 1)};
constexpr Power power_of(Limbs x) { return {{x.w[0], x.w[1]}, x.exponent + 64}; }

// 10^k = 10^(32a) × 10^b: the first table for a from −155 to 155, so k from −4960 to 4991,
// which covers every scaling of the format's values (from 10^-4951 to 10^4932, with up to 17
// digits more); the second exact.
constexpr int STRIDE = 32;
constexpr int STRIDES = 155;

// The powers 10^(Stride·a) for a from −Count to Count, 10^0 in the middle.
template <int Count, int Stride>
constexpr std::array<Power, 2 * Count + 1> powers_around_one() {
  std::array<Power, 2 * Count + 1> table{};
  Limbs up = ONE, down = ONE;
  for (int a = 0; a <= Count; ++a) {
    table[Count + a] = power_of(up);
    table[Count - a] = power_of(down);
    for (int i = 0; i < Stride; ++i) {
      up = times_ten(up);
      down = tenth_of(down);
    }
  }
  return table;
}

constexpr auto LARGE = powers_around_one<STRIDES, STRIDE>();

constexpr auto SMALL = [] {
  std::array<Power, STRIDE> table{};
  Limbs power = ONE;
  for (Power& p : table) {
    p = power_of(power);
    power = times_ten(power);
  }
  return table;
}();

static_assert(FAR_DIGITS_MOST + 1 < DECIMAL_POWERS_COUNT);  // 10^wanted and 10^(wanted + 1)

// Every power of ten from 10^-NEAR_MOST to 10^NEAR_MOST, which hold the doubles' values with
// their digits, in one piece: built from 1 in three words like the others.
constexpr int NEAR_MOST = 350;
constexpr auto NEAR = powers_around_one<NEAR_MOST, 1>();

// The top 128 bits of a × b, and the power of two they count in.
Power times(const Power& a, const Power& b) {
  const Wide hh = multiply(a.significand.high, b.significand.high);
  const Wide hl = multiply(a.significand.high, b.significand.low);
  const Wide lh = multiply(a.significand.low, b.significand.high);
  const std::uint64_t ll = multiply(a.significand.low, b.significand.low).high;
  const Wide middle = plus(plus(Wide{0, hl.low}, lh.low), ll);
  Wide top = plus(plus(plus(hh, hl.high), lh.high), middle.high);
  std::int32_t exponent = a.exponent + b.exponent + 128;
  if ((top.high & INTEGER_BIT) == 0) {
    top = {top.high << 1 | top.low >> 63, top.low << 1 | middle.low >> 63};
    --exponent;
  }
  return {top, exponent};
}

// x × 10^k as a lower bound in 64.64 fixed point, at most SCALING_SLACK units of 2^-64 below the
// value; false when the value reaches 2^64 or k is beyond the table. The power lies below 10^k by
// less than 2^-124 of it (its table entries by 2^-126 each, their product's dropped bits by less),
// and the products drop less than two units more: on a value below 2^64 that is below 18 units
// of 2^-64, which SCALING_SLACK covers many times over. (Differential test: StrRealAgainstX87,
// whose DecimalEdges put values next to every boundary the digits depend on.)
constexpr std::uint64_t SCALING_SLACK = 1024;

// How far, in units of 2^-64 and with the scaling's slack on either side, a chain of `steps`
// roundings can drift from value: each rounding moves it by at most 2^-64 of it, and
// (1 + 2^-64)^steps − 1 stays below (steps + 1)·2^-64.
Wide drift(Wide value, std::int32_t steps) {
  return plus(multiply(value.high + 1, static_cast<std::uint64_t>(steps) + 1), 2 * SCALING_SLACK);
}

// The estimated decimal exponent is within one of the right one, so a second try with its
// neighbour always finds it.
constexpr int TRIES = 2;

// The drifts beyond which the digits are left to the chain. For the integer digits two units of
// X's last digit: a band of 2·2 around the multiple of ten and around the rounding midpoint then
// already covers 8 of every 10 places. For the fraction digits a quarter of a unit of 2^-64·2^64,
// which keeps their bands below 2^63.
constexpr std::uint64_t INTEGER_DRIFT_MOST = 2;            // units of X's last digit
constexpr std::uint64_t FRACTION_DRIFT_MOST = 1ull << 62;  // units of 2^-64

// The decimal exponent of x, log10(x) rounded down, to within one: log2 of the significand
// 1 + f taken as f + BEND·f·(1 − f) from f's first 16 bits, within 0.008, so that the estimate is
// seldom off (the callers try the next exponent when it is).
std::int32_t decimal_exponent(Real x) {
  constexpr int F_BITS = 16, LOG_BITS = 22;
  constexpr std::int64_t F_ONE = std::int64_t{1} << F_BITS;
  constexpr std::int64_t BEND = 22715;       // 0.3466 × 2^16
  constexpr std::int64_t LOG10_2 = 1262611;  // log10(2) × 2^22
  const auto f =
      static_cast<std::int64_t>(x.significand >> (SIGNIFICAND_BITS - 1 - F_BITS)) & (F_ONE - 1);
  const std::int64_t log2 = (std::int64_t{x.exponent + SIGNIFICAND_BITS - 1} << F_BITS) + f +
                            ((BEND * f * (F_ONE - f)) >> (2 * F_BITS));
  return static_cast<std::int32_t>((log2 * LOG10_2) >> (LOG_BITS + F_BITS));
}

// 10^k beyond NEAR_MOST from the other two tables, a lower bound as a Power promises; out of line
// of the short path.
[[gnu::noinline]] Power far_power_of_ten(std::int32_t k) {
  const std::int32_t a = k >= 0 ? k / STRIDE : -((STRIDE - 1 - k) / STRIDE);
  return times(LARGE[a + STRIDES], SMALL[k - a * STRIDE]);
}

// x × 10^k as a lower bound in 64.64 fixed point, at most SCALING_SLACK below the value; the
// power read where it lies in the table of the powers near 1.
[[gnu::always_inline]] inline bool scaled(Real x, std::int32_t k, Wide& result) {
  if (k < -STRIDES * STRIDE || k >= (STRIDES + 1) * STRIDE) return false;
  Power far{};
  const bool near = -NEAR_MOST <= k && k <= NEAR_MOST;
  if (!near) far = far_power_of_ten(k);
  const Power& power = near ? NEAR[k + NEAR_MOST] : far;
  const Wide upper = multiply(x.significand, power.significand.high);
  const Wide lower = multiply(x.significand, power.significand.low);
  const Wide top = plus(upper, lower.high);  // × 2^(x.exponent + power.exponent + 64)
  const std::int32_t shift = -(x.exponent + power.exponent + 2 * SIGNIFICAND_BITS);
  if (shift < 0) return false;
  result = shift >= 2 * SIGNIFICAND_BITS ? Wide{0, 0} : shifted_right(top, shift);
  return true;
}

}  // namespace

bool far_integer_digits(Real x, int wanted, const IntegerBounds& bounds, FarInteger& out) {
  // The quotient number k + wanted is the last above floor when X = x / 10^k lies in
  // (floor × 10^wanted, floor × 10^(wanted + 1)].
  const Wide lower = bounds.lower, upper = bounds.upper;
  std::int32_t k = decimal_exponent(x) - wanted;
  for (int tries = 0; tries < TRIES; ++tries) {
    Wide X;
    if (!scaled(x, -k, X)) {
      ++k;
      continue;
    }
    const std::int32_t count = k + wanted + 1;
    const Wide d = drift(X, count);
    if (!less(d, Wide{INTEGER_DRIFT_MOST, 0})) return false;
    if (!less(lower, minus(X, d))) {
      if (!less(lower, plus(X, d))) {
        --k;
        continue;
      }
      return false;
    }
    if (less(upper, plus(X, d))) {
      if (less(upper, minus(X, d))) {
        ++k;
        continue;
      }
      return false;
    }
    // The whole parts of X / 10^j for j ≥ 1 hold where no multiple of ten is within d.
    const std::uint64_t tens = X.high / TEN;
    const Wide position{X.high - tens * TEN, X.low};  // of X after the last multiple of ten
    if (!less(d, position) || !less(d, minus(Wide{TEN, 0}, position))) return false;
    // The rounding entry (IntegerBounds) rounds the same way all over the band.
    if (!less(minus(position, d), bounds.up_from)) {
      out = {count, tens, true};
      return true;
    }
    if (less(plus(position, d), bounds.down_below)) {
      out = {count, tens, false};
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
  const Wide lower = plus(fixed(limit, DECIMAL_POWERS[wanted]), 1);
  const Wide upper = fixed(limit, DECIMAL_POWERS[wanted + 1]);
  std::int32_t k = -decimal_exponent(x) - 1;
  for (int tries = 0; tries < TRIES; ++tries) {
    Wide Z;
    if (!scaled(x, k + wanted, Z)) {
      --k;
      continue;
    }
    const Wide drifted = drift(Z, k);
    if (drifted.high != 0 || drifted.low >= FRACTION_DRIFT_MOST) return false;
    const std::uint64_t d = drifted.low;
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
    // The digits are the whole part of sum = (v + correction + addend) × 10^wanted, v = Z /
    // 10^wanted, as the chain's while no whole number lies within the band around sum and no
    // carry reaches a new first digit. The band: the drift; the two sums' roundings (2^-65 each,
    // v below 1) and the digits' products by ten (2^-61 at the j-th digit's scale 10^j, 2^-61/9
    // in all), together below 2^-62 of v's unit, ROUNDING_UNITS·10^wanted units of 2^-64 (below
    // 2^61); and one unit for each of the two truncations in fixed().
    constexpr std::uint64_t ROUNDING_UNITS = 4, TRUNCATIONS = 2;
    const Wide sum = plus(plus(Z, fixed(correction, DECIMAL_POWERS[wanted])),
                          fixed(addend, DECIMAL_POWERS[wanted]));
    const std::uint64_t band = d + ROUNDING_UNITS * DECIMAL_POWERS[wanted] + TRUNCATIONS;
    if (!less(plus(sum, band), Wide{DECIMAL_POWERS[wanted], 0})) return false;
    if (sum.low <= band || sum.low >= ~0ull - band) return false;
    out = {k, sum.high};
    return true;
  }
  return false;
}

}  // namespace exact
