// Long chains of divisions and multiplications by ten, four steps at a time, bit for bit those of
// the unit. A step keeps the significand m in [2^63, 2^64) and moves the exponent:
//   x / 10 = (c·m / 5) × 2^(e − 1 − log2 c), c = 4 or 8, rounded: (c·m + 2) / 5 (tenth in exact.h);
//   x × 10 = (5·m / 2^s) × 2^(e + 1 + s), s = 2 or 3, rounded to nearest, ties to even.
// Which c or s each of four steps takes is the pattern; it depends only on where m lies between
// a few breakpoints, and with it fixed, four steps are one identity:
// - Quotients: m = 5^k·q + r with r < 5^k. A step maps 5^j·q' + r' to c·5^(j−1)·q' + (c·r' + 2)/5,
//   the first part a whole number that the rounding leaves alone; so after k steps the
//   significand is (q << log2(c1···ck)) + G(r), with G(r) the same k steps on r alone: one table
//   of 5^k entries a pattern.
// - Products: m = 2^k·h + l with l < 2^k and k = s1 + … + s4 + 1. A step maps 2^j·h' + l' to
//   5·2^(j−s)·h' + 5·l' / 2^s; the first part is a whole number, and an even one (j − s ≥ 1), so
//   neither the rounding nor the parity that breaks its ties depends on it. After four steps the
//   significand is 625·2h + G(l), with G(l) the same four steps on l alone: one table of 2^k
//   entries a pattern.
// The exponent moves by the pattern's sum. The differential test's ChainsAgainstX87 cases
// (tests/real_text_differential_test.cpp) hold the chains next to every breakpoint.
#include <array>

#include "realtext/exact.h"

namespace exact {

namespace {

constexpr int STEPS = 4;
constexpr int PATTERNS = STEPS + 1;  // the breakpoints cut the significands into this many

// How far the rounded products can stand from the exact pattern's breakpoints, in units of m's
// last place. Step j's significand m_j lies within e_j of the exact m·5^j / 2^(s1+…+sj), with
// e_j ≤ 1/2 + (5/4)·e_(j−1): 0.5, 1.125 and 1.91 for the three that decide a shift. Brought back
// to m's scale (a factor below 2, both in [2^63, 2^64)) that is under 4 units; the breakpoints,
// computed with up to four rounded products by 0.8 and a truncation, lie within 2·4 + 1 more. 13
// units at most: BAND leaves more than four times that.
constexpr std::uint64_t BAND = 64;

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

// Whether m lies from below + BAND under to BAND over a breakpoint after the first: the span in
// which a value known to lie in [m, m + below] may take another pattern than m's. (Unsigned: a
// value under the span's start wraps far above its width.)
constexpr bool near(const Breaks& b, std::uint64_t m, std::uint64_t below) {
  static_assert(PATTERNS == 5);
  const std::uint64_t span = below + 2 * BAND;
  return m - (b[1] - below - BAND) <= span || m - (b[2] - below - BAND) <= span ||
         m - (b[3] - below - BAND) <= span || m - (b[4] - below - BAND) <= span;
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
  int shifts[STEPS];             // log2 of the product of the first k + 1 factors
  int exponent_steps[STEPS];     // over the first k + 1 steps
};

constexpr std::array<DivisionPattern, PATTERNS> division_patterns() {
  std::array<DivisionPattern, PATTERNS> all{};
  for (int p = 0; p < PATTERNS; ++p) {
    Real x{inside(DIVISION_BREAKS, p), 0};
    int shift = 0, exponent_step = 0;
    for (int k = 0; k < STEPS; ++k) {
      const bool by_four = x.significand >= TENTH_BY_FOUR;
      all[p].factors[k] = by_four ? 4 : 8;
      all[p].shifts[k] = shift += by_four ? 2 : 3;
      const Real next = tenth(x);
      all[p].exponent_steps[k] = exponent_step += next.exponent - x.exponent;
      x = next;
    }
  }
  return all;
}
constexpr auto DIVISION_PATTERNS = division_patterns();

constexpr std::uint64_t fifth_power(int k) { return k == 0 ? 1 : 5 * fifth_power(k - 1); }

// m = 5^k·q + r gives the k-th quotient (q << shift) + G(r): the multiples of 5^k pass exactly.
template <int K>
constexpr auto division_table() {
  std::array<std::array<std::uint16_t, fifth_power(K)>, PATTERNS> table{};
  for (int p = 0; p < PATTERNS; ++p)
    for (std::uint64_t r = 0; r < fifth_power(K); ++r) {
      std::uint64_t g = r;
      for (int k = 0; k < K; ++k) g = (DIVISION_PATTERNS[p].factors[k] * g + 2) / 5;
      table[p][r] = static_cast<std::uint16_t>(g);
    }
  return table;
}
template <int K>
constexpr auto DIVISION_TABLE = division_table<K>();

// The breakpoints of division need no band: from m = 5^k·2^j the quotients are exact and reach
// 1.25 × 2^63 itself, and from one unit less every step rounds strictly below it.
template <int K>
Real quotient(Real x, int p) {
  constexpr std::uint64_t POWER = fifth_power(K);
  const std::uint64_t q = x.significand / POWER, r = x.significand - q * POWER;
  return {(q << DIVISION_PATTERNS[p].shifts[K - 1]) + DIVISION_TABLE<K>[p][r],
          x.exponent + DIVISION_PATTERNS[p].exponent_steps[K - 1]};
}

Real tenth4(Real x) { return quotient<STEPS>(x, pattern_of(DIVISION_BREAKS, x.significand)); }

// Multiplication: 5·m needs a third bit of shift from m = 0.8 × 2^64 on, so after k steps where
// m·(4/5)^k, brought back into [2^63, 2^64), passes 0.8 × 2^64.
constexpr Breaks multiplication_breaks() {
  Breaks b{INTEGER_BIT};
  const float80::Extended four_fifths = float80::Extended(4) / float80::Extended(5);
  float80::Extended m = float80::Extended(18446744073709551616.0);  // 2^64
  for (int k = 1; k < PATTERNS; ++k) {
    m = m * four_fifths;
    if (m < float80::Extended(9223372036854775808.0)) m = m * 2;
    b[k] = whole(of(m));
  }
  return sorted(b);
}
constexpr Breaks MULTIPLICATION_BREAKS = multiplication_breaks();

// m = 2^k·h + l gives four products 625·2h + G(l), where k is one more than the pattern's shift
// (the four shifts' sum): the high part passes exactly, its last bit above the shifts keeping its
// parity out of the ties.
constexpr std::uint64_t HIGH_FACTOR = 2 * FIFTH_POWER;

struct MultiplicationPattern {
  int shifts[STEPS];
  int low_bits;  // k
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
    all[p].low_bits = shift + 1;
    all[p].exponent_step = STEPS + shift;
  }
  return all;
}
constexpr auto MULTIPLICATION_PATTERNS = multiplication_patterns();

// Only the last pattern takes the larger shift, so one comparison tells the split; the rows of
// the table follow one another, each as long as its low part takes.
constexpr int WIDE = PATTERNS - 1;
constexpr MultiplicationPattern NARROW_PATTERN = MULTIPLICATION_PATTERNS[0],
                                WIDE_PATTERN = MULTIPLICATION_PATTERNS[WIDE];
static_assert([] {
  for (int p = 0; p < WIDE; ++p)
    if (MULTIPLICATION_PATTERNS[p].low_bits != NARROW_PATTERN.low_bits) return false;
  return WIDE_PATTERN.low_bits == NARROW_PATTERN.low_bits + 1;
}());
constexpr std::size_t ROW = std::size_t{1} << NARROW_PATTERN.low_bits;

// G: the first `count` steps of a pattern's shifts on a low part l alone.
constexpr std::uint64_t steps_on_low_part(std::uint64_t g, const int (&shifts)[STEPS], int count) {
  for (int k = 0; k < count; ++k) {
    const int s = shifts[k];
    const std::uint64_t five = 5 * g, half = 1ull << (s - 1), dropped = five & ((half << 1) - 1);
    g = five >> s;
    g += dropped > half || (dropped == half && (g & 1) != 0);
  }
  return g;
}

constexpr auto multiplication_table() {
  std::array<std::uint16_t, (WIDE + 2) * ROW> table{};
  for (int p = 0; p < PATTERNS; ++p)
    for (std::uint64_t l = 0; l < (std::uint64_t{1} << MULTIPLICATION_PATTERNS[p].low_bits); ++l)
      table[p * ROW + l] = static_cast<std::uint16_t>(
          steps_on_low_part(l, MULTIPLICATION_PATTERNS[p].shifts, STEPS));
  return table;
}
constexpr auto MULTIPLICATION_TABLE = multiplication_table();
constexpr std::uint64_t LOW_MOST = [] {
  std::uint64_t most = 0;
  for (std::uint64_t g : MULTIPLICATION_TABLE) most = g > most ? g : most;
  return most;
}();

// The pattern of the next four steps, read from the top bits of m while this block's product is
// still being formed. Each bucket of significands (BUCKET_BITS bits below the top one) maps
// through (m >> bits)·HIGH_FACTOR onto a span of high parts; where no breakpoint lies within BAND
// of that span widened by LOW_MOST, every high part in it gives the same pattern and none is near,
// so the bucket holds that pattern. Elsewhere it holds UNSURE, and the block asks near() and
// pattern_of() of the high part itself. (Breakpoints are far apart: a few buckets are unsure.
// ChainsAgainstX87.ProductsNextToBreakpoints starts chains in them and lands chains in them.)
constexpr int BUCKET_BITS = 11;
constexpr int BUCKET_SHIFT = SIGNIFICAND_BITS - 1 - BUCKET_BITS;
constexpr std::uint8_t UNSURE = 0xFF;

constexpr auto next_patterns() {
  std::array<std::array<std::uint8_t, std::size_t{1} << BUCKET_BITS>, PATTERNS> table{};
  for (int p = 0; p < PATTERNS; ++p) {
    const int bits = MULTIPLICATION_PATTERNS[p].low_bits;
    for (std::uint64_t b = 0; b < table[p].size(); ++b) {
      const std::uint64_t first = INTEGER_BIT | b << BUCKET_SHIFT,
                          last = first | ((std::uint64_t{1} << BUCKET_SHIFT) - 1);
      // Spans that leave the binade belong to no block of this width: unsure, never asked.
      const bool inside_binade = (first >> bits) * HIGH_FACTOR >= INTEGER_BIT + BAND + 1 &&
                                 (last >> bits) <= (~0ull - LOW_MOST - BAND) / HIGH_FACTOR;
      const std::uint64_t from = (first >> bits) * HIGH_FACTOR - BAND - 1,
                          to = (last >> bits) * HIGH_FACTOR + LOW_MOST + BAND;
      const int next = pattern_of(MULTIPLICATION_BREAKS, to);
      table[p][b] = inside_binade && pattern_of(MULTIPLICATION_BREAKS, from) == next
                        ? static_cast<std::uint8_t>(next)
                        : UNSURE;
    }
  }
  return table;
}
constexpr auto NEXT_PATTERNS = next_patterns();

// The pattern of m itself, bucket by bucket likewise: UNSURE where a breakpoint lies within BAND
// of the bucket, so that near(m, 0) holds nowhere in the others.
constexpr auto first_patterns() {
  std::array<std::uint8_t, std::size_t{1} << BUCKET_BITS> table{};
  for (std::uint64_t b = 0; b < table.size(); ++b) {
    const std::uint64_t first = INTEGER_BIT | b << BUCKET_SHIFT,
                        last = first | ((std::uint64_t{1} << BUCKET_SHIFT) - 1);
    const int p = pattern_of(MULTIPLICATION_BREAKS, last == ~0ull ? last : last + BAND);
    table[b] = b > 0 && pattern_of(MULTIPLICATION_BREAKS, first - BAND - 1) == p
                   ? static_cast<std::uint8_t>(p)
                   : UNSURE;
  }
  return table;
}
constexpr auto FIRST_PATTERNS = first_patterns();

// The low part's width and the exponent's move of each pattern's four steps.
constexpr auto block_of(int p) { return p == WIDE ? WIDE_PATTERN : NARROW_PATTERN; }
constexpr std::array<int, PATTERNS> BLOCK_BITS = {block_of(0).low_bits, block_of(1).low_bits,
                                                  block_of(2).low_bits, block_of(3).low_bits,
                                                  block_of(4).low_bits};
constexpr std::array<std::uint64_t, PATTERNS> BLOCK_MASKS = {
    (1ull << BLOCK_BITS[0]) - 1, (1ull << BLOCK_BITS[1]) - 1, (1ull << BLOCK_BITS[2]) - 1,
    (1ull << BLOCK_BITS[3]) - 1, (1ull << BLOCK_BITS[4]) - 1};
constexpr std::array<int, PATTERNS> BLOCK_STEPS = {
    block_of(0).exponent_step, block_of(1).exponent_step, block_of(2).exponent_step,
    block_of(3).exponent_step, block_of(4).exponent_step};

// The last one to three steps of a chain take the same identity with the first shifts of the
// four-step pattern: m = 2^k·h + l, k one more than their sum, gives 2·5^r·h + G_r(l). Within
// three steps at most one shift is 3 (5/8 of m is under 0.625 × 2^64, and two steps of 5/4 stay
// under 0.8 × 2^64), so k is 2r + 1 or 2r + 2 and a row of 2^(2r + 2) holds every l.
// (ChainsAgainstX87.ProductsNextToBreakpoints ends chains of 1 to 3 and 9 to 11 products there.)
struct TailPattern {
  int low_bits;
  int exponent_step;
};

template <int R>
constexpr std::array<TailPattern, PATTERNS> tail_patterns() {
  std::array<TailPattern, PATTERNS> all{};
  for (int p = 0; p < PATTERNS; ++p) {
    int shift = 0;
    for (int k = 0; k < R; ++k) shift += MULTIPLICATION_PATTERNS[p].shifts[k];
    all[p] = {shift + 1, R + shift};
  }
  return all;
}
template <int R>
constexpr auto TAIL_PATTERNS = tail_patterns<R>();

template <int R>
constexpr bool rows_hold_low_parts() {
  for (const TailPattern& t : TAIL_PATTERNS<R>)
    if (t.low_bits > 2 * R + 2) return false;
  return true;
}
static_assert(rows_hold_low_parts<1>() && rows_hold_low_parts<2>() && rows_hold_low_parts<3>());

template <int R>
constexpr auto tail_table() {
  std::array<std::array<std::uint16_t, std::size_t{1} << (2 * R + 2)>, PATTERNS> table{};
  for (int p = 0; p < PATTERNS; ++p)
    for (std::uint64_t l = 0; l < (std::uint64_t{1} << TAIL_PATTERNS<R>[p].low_bits); ++l)
      table[p][l] =
          static_cast<std::uint16_t>(steps_on_low_part(l, MULTIPLICATION_PATTERNS[p].shifts, R));
  return table;
}
template <int R>
constexpr auto TAIL_TABLE = tail_table<R>();

template <int R>
Real tail(std::uint64_t m, std::int32_t exponent, int p) {
  constexpr std::uint64_t FACTOR = 2 * fifth_power(R);
  const int bits = TAIL_PATTERNS<R>[p].low_bits;
  return {(m >> bits) * FACTOR + TAIL_TABLE<R>[p][m & ((std::uint64_t{1} << bits) - 1)],
          exponent + TAIL_PATTERNS<R>[p].exponent_step};
}

// The last `left` (1 to 3) steps from m in the four-step pattern p.
Real tail_of(std::uint64_t m, std::int32_t exponent, int p, int left) {
  static_assert(STEPS == 4);
  return left == 1   ? tail<1>(m, exponent, p)
         : left == 2 ? tail<2>(m, exponent, p)
                     : tail<3>(m, exponent, p);
}

}  // namespace

int quotients_above(Real x, Real floor, Real (&ring)[QUOTIENT_RING]) {
  // Four quotients may be passed over while a ring's turn of them follows: x / 10^21 lies above
  // floor from x > 2^74 × floor on (10^21 < 2^70), so from an exponent 75 above floor's.
  constexpr int FAR = 75;
  int n = 0;
  for (; x.exponent >= floor.exponent + FAR; n += STEPS) x = tenth4(x);
  // Then every quotient is kept, four at a time, each from x on its own.
  int at = n % QUOTIENT_RING;
  auto keep = [&](Real q) {
    ring[at] = q;
    at = at + 1 == QUOTIENT_RING ? 0 : at + 1;
    ++n;
  };
  while (less(floor, x)) {
    const int p = pattern_of(DIVISION_BREAKS, x.significand);
    const Real next[STEPS] = {quotient<1>(x, p), quotient<2>(x, p), quotient<3>(x, p),
                              quotient<4>(x, p)};
    keep(x);
    for (int k = 0; k < STEPS - 1; ++k) {
      if (!less(floor, next[k])) return n;
      keep(next[k]);
    }
    x = next[STEPS - 1];
  }
  return n;
}

Real tenfold_below(Real x, Real limit, std::int32_t most, std::int32_t& steps) {
  // Four steps stay below limit from an exponent 15 below limit's on: there x < 2^-14 × limit,
  // and 10^4 < 2^14.
  constexpr int FAR = 15;
  std::int32_t done = 0;
  std::uint64_t m = x.significand;
  const auto bucket = [](std::uint64_t significand) {
    return (significand >> BUCKET_SHIFT) & ((std::uint64_t{1} << BUCKET_BITS) - 1);
  };
  int p = FIRST_PATTERNS[bucket(m)];
  if (p == UNSURE && !near(MULTIPLICATION_BREAKS, m, 0)) p = pattern_of(MULTIPLICATION_BREAKS, m);
  if (x.exponent <= limit.exponent - FAR && most > 0 && p != UNSURE) {
    // The pattern of the next four steps is read from the exact high part of their product, which
    // the low part raises by at most LOW_MOST: while that span clears the breakpoints, it is the
    // pattern of the whole product.
    std::int32_t exponent = x.exponent;
    for (std::int32_t blocks = most / STEPS; blocks > 0; --blocks) {
      const std::uint64_t high = (m >> BLOCK_BITS[p]) * HIGH_FACTOR;
      int next = NEXT_PATTERNS[p][bucket(m)];
      m = high + MULTIPLICATION_TABLE[p * ROW + (m & BLOCK_MASKS[p])];
      exponent += BLOCK_STEPS[p];
      done += STEPS;
      if (next == UNSURE)
        next = near(MULTIPLICATION_BREAKS, high, LOW_MOST)
                   ? -1
                   : pattern_of(MULTIPLICATION_BREAKS, high);
      if (next < 0 || exponent > limit.exponent - FAR) {
        p = -1;
        break;
      }
      p = next;
    }
    x = {m, exponent};
    if (p >= 0 && done < most) {
      x = tail_of(m, exponent, p, most - done);
      done = most;
    }
  }
  for (; done < most && less(x, limit); ++done) x = tenfold(x);
  steps = done;
  return x;
}

}  // namespace exact
