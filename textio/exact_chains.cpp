// Long chains of divisions and multiplications by ten, four steps at a time, bit for bit those of
// the unit. Four steps split x's significand m into a part that scales exactly and a small part
// whose four roundings a table holds; which factor of two keeps each step's significand in range
// (the pattern) depends on where m lies between a few breakpoints.
#include <array>

#include "textio/exact.h"

namespace exact {

namespace {

constexpr int STEPS = 4;
constexpr int PATTERNS = STEPS + 1;  // the breakpoints cut the significands into this many
constexpr std::uint64_t BAND = 64;   // more than the roundings of four steps can move a breakpoint

// The breakpoints of one kind of step, ascending, between 2^63 (the first) and 2^64.
using Breaks = std::array<std::uint64_t, PATTERNS>;

constexpr Breaks sorted(Breaks b) {
  for (int i = 1; i < PATTERNS; ++i)
    for (int j = i; j > 0 && b[j] < b[j - 1]; --j) {
      const std::uint64_t t = b[j];
      b[j] = b[j - 1];
      b[j - 1] = t;
    }
  return b;
}

constexpr int pattern_of(const Breaks& b, std::uint64_t m) {
  return ((m >= b[1]) + (m >= b[2])) + ((m >= b[3]) + (m >= b[4]));
}

// Whether m lies within `below` under or BAND over a breakpoint after the first.
constexpr bool near(const Breaks& b, std::uint64_t m, std::uint64_t below) {
  static_assert(PATTERNS == 5);
  const std::uint64_t span = below + 2 * BAND;
  return (m - (b[1] - below - BAND) <= span) | (m - (b[2] - below - BAND) <= span) |
         (m - (b[3] - below - BAND) <= span) | (m - (b[4] - below - BAND) <= span);
}

// A significand inside each pattern's span, far from its ends.
constexpr std::uint64_t inside(const Breaks& b, int p) {
  const std::uint64_t end = p + 1 < PATTERNS ? b[p + 1] : ~0ull;
  return b[p] / 2 + end / 2;
}

// Division: 4·m/5 is at least 2^63 from m = 1.25 × 2^63 on, so after k steps the factor 4 gives
// way to 8 where m·(5/4)^k, brought back into [2^63, 2^64), passes 1.25 × 2^63.
constexpr Breaks division_breaks() {
  Breaks b{INTEGER_BIT};
  std::uint64_t m = INTEGER_BIT;
  for (int k = 1; k < PATTERNS; ++k) {
    m = m / 4 > ~0ull / 5 ? m / 8 * 5 : m / 4 * 5;
    b[k] = m;
  }
  return sorted(b);
}
constexpr Breaks DIVISION_BREAKS = division_breaks();

constexpr std::uint64_t FIFTH_POWER = 625;  // 5^STEPS

struct DivisionPattern {
  std::uint64_t factors[STEPS];  // c of each step
  int shift;                     // log2 of their product
  int exponent_step;
};

constexpr std::array<DivisionPattern, PATTERNS> division_patterns() {
  std::array<DivisionPattern, PATTERNS> all{};
  for (int p = 0; p < PATTERNS; ++p) {
    Real x{inside(DIVISION_BREAKS, p), 0};
    for (int k = 0; k < STEPS; ++k) {
      const bool by_four = x.significand >= TENTH_BY_FOUR;
      all[p].factors[k] = by_four ? 4 : 8;
      all[p].shift += by_four ? 2 : 3;
      const Real next = tenth(x);
      all[p].exponent_step += next.exponent - x.exponent;
      x = next;
    }
  }
  return all;
}
constexpr auto DIVISION_PATTERNS = division_patterns();

// m = 625·q + r gives four quotients (q << shift) + G(r): the multiples of 625 pass exactly.
constexpr auto division_table() {
  std::array<std::array<std::uint16_t, FIFTH_POWER>, PATTERNS> table{};
  for (int p = 0; p < PATTERNS; ++p)
    for (std::uint64_t r = 0; r < FIFTH_POWER; ++r) {
      std::uint64_t g = r;
      for (std::uint64_t c : DIVISION_PATTERNS[p].factors) g = (c * g + 2) / 5;
      table[p][r] = static_cast<std::uint16_t>(g);
    }
  return table;
}
constexpr auto DIVISION_TABLE = division_table();

// The breakpoints of division need no band: from m = 5^k·2^j the quotients are exact and reach
// 1.25 × 2^63 itself, and from one unit less every step rounds strictly below it.
Real tenth4(Real x) {
  const std::uint64_t m = x.significand;
  const int p = pattern_of(DIVISION_BREAKS, m);
  const std::uint64_t q = m / FIFTH_POWER, r = m - q * FIFTH_POWER;
  return {(q << DIVISION_PATTERNS[p].shift) + DIVISION_TABLE[p][r],
          x.exponent + DIVISION_PATTERNS[p].exponent_step};
}

// Multiplication: 5·m needs a third bit of shift from m = 0.8 × 2^64 on, so after k steps where
// m·(4/5)^k, brought back into [2^63, 2^64), passes 0.8 × 2^64.
constexpr Breaks multiplication_breaks() {
  Breaks b{INTEGER_BIT};
  long double m = 18446744073709551616.0L;  // 2^64
  for (int k = 1; k < PATTERNS; ++k) {
    m = m * 0.8L;
    if (m < 9223372036854775808.0L) m = m * 2;
    b[k] = static_cast<std::uint64_t>(m);
  }
  return sorted(b);
}
constexpr Breaks MULTIPLICATION_BREAKS = multiplication_breaks();

// m = 2^LOW_BITS·h + l gives four products 625·2^(LOW_BITS − shift)·h + G(l): the high part
// passes exactly as long as its last bit stays above the shifts, which keeps its parity out of
// the ties.
constexpr int LOW_BITS = 11;
constexpr std::uint64_t LOW_MASK = (1u << LOW_BITS) - 1;

struct MultiplicationPattern {
  int shifts[STEPS];
  std::uint64_t multiplier;  // 625 << (LOW_BITS − shift)
  int exponent_step;
};

constexpr std::array<MultiplicationPattern, PATTERNS> multiplication_patterns() {
  std::array<MultiplicationPattern, PATTERNS> all{};
  for (int p = 0; p < PATTERNS; ++p) {
    Real x{inside(MULTIPLICATION_BREAKS, p), 0};
    int shift = 0;
    for (int k = 0; k < STEPS; ++k) {
      const Real next = tenfold(x);
      all[p].shifts[k] = next.exponent - x.exponent - 1;
      shift += all[p].shifts[k];
      x = next;
    }
    all[p].multiplier = FIFTH_POWER << (LOW_BITS - shift);
    all[p].exponent_step = STEPS + shift;
  }
  return all;
}
constexpr auto MULTIPLICATION_PATTERNS = multiplication_patterns();
static_assert([] {
  for (const auto& p : MULTIPLICATION_PATTERNS)
    if (p.exponent_step - STEPS >= LOW_BITS) return false;
  return true;
}());
// Only the last pattern takes the larger shift, so one comparison tells the high part's factor.
constexpr int WIDE = PATTERNS - 1;
static_assert([] {
  for (int p = 0; p < WIDE; ++p)
    if (MULTIPLICATION_PATTERNS[p].multiplier != MULTIPLICATION_PATTERNS[0].multiplier)
      return false;
  return MULTIPLICATION_PATTERNS[WIDE].multiplier != MULTIPLICATION_PATTERNS[0].multiplier;
}());

constexpr auto multiplication_table() {
  std::array<std::array<std::uint16_t, LOW_MASK + 1>, PATTERNS> table{};
  for (int p = 0; p < PATTERNS; ++p)
    for (std::uint64_t l = 0; l <= LOW_MASK; ++l) {
      std::uint64_t g = l;
      for (int s : MULTIPLICATION_PATTERNS[p].shifts) {
        const std::uint64_t five = 5 * g, half = 1ull << (s - 1),
                            dropped = five & ((half << 1) - 1);
        g = five >> s;
        g += dropped > half || (dropped == half && (g & 1) != 0);
      }
      table[p][l] = static_cast<std::uint16_t>(g);
    }
  return table;
}
constexpr auto MULTIPLICATION_TABLE = multiplication_table();
constexpr std::uint64_t LOW_MOST = [] {
  std::uint64_t most = 0;
  for (const auto& row : MULTIPLICATION_TABLE)
    for (std::uint64_t g : row) most = g > most ? g : most;
  return most;
}();

}  // namespace

int quotients_above(Real x, Real floor, Real (&ring)[QUOTIENT_RING]) {
  // Four quotients may be passed over while more than a ring's turn of them follows: 10^22 is
  // below 2^74, so from x ≥ 2^(74 + 1) × floor on.
  constexpr int FAR = 75;
  int n = 0;
  for (; x.exponent >= floor.exponent + FAR; n += STEPS) x = tenth4(x);
  for (int at = n % QUOTIENT_RING; less(floor, x); ++n, at = at + 1 == QUOTIENT_RING ? 0 : at + 1) {
    ring[at] = x;
    x = tenth(x);
  }
  return n;
}

Real tenfold_below(Real x, Real limit, std::int32_t most, std::int32_t& steps) {
  // Four steps stay below limit from x < 2^(exponent + 64) ≤ 2^-15 × limit on: 10^4 < 2^14.
  constexpr int FAR = 15;
  std::int32_t done = 0;
  std::uint64_t m = x.significand;
  if (x.exponent <= limit.exponent - FAR && most >= STEPS && !near(MULTIPLICATION_BREAKS, m, 0)) {
    // The pattern of the next four steps is read from the exact high part of their product, which
    // the low part raises by at most LOW_MOST: while that span clears the breakpoints, it is the
    // pattern of the whole product.
    const std::uint16_t* row = MULTIPLICATION_TABLE[pattern_of(MULTIPLICATION_BREAKS, m)].data();
    bool wide = m >= MULTIPLICATION_BREAKS[WIDE];
    std::int32_t exponent = x.exponent;
    constexpr MultiplicationPattern NARROW_PATTERN = MULTIPLICATION_PATTERNS[0],
                                    WIDE_PATTERN = MULTIPLICATION_PATTERNS[WIDE];
    for (;;) {
      const std::uint64_t high =
          (m >> LOW_BITS) * (wide ? WIDE_PATTERN.multiplier : NARROW_PATTERN.multiplier);
      m = high + row[m & LOW_MASK];
      exponent += wide ? WIDE_PATTERN.exponent_step : NARROW_PATTERN.exponent_step;
      done += STEPS;
      if (exponent > limit.exponent - FAR || done + STEPS > most ||
          near(MULTIPLICATION_BREAKS, high, LOW_MOST))
        break;
      row = MULTIPLICATION_TABLE[pattern_of(MULTIPLICATION_BREAKS, high)].data();
      wide = high >= MULTIPLICATION_BREAKS[WIDE];
    }
    x = {m, exponent};
  }
  for (; done < most && less(x, limit); ++done) x = tenfold(x);
  steps = done;
  return x;
}

}  // namespace exact
