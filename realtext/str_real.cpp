// STR_REAL: an 80-bit value as fixed or exponent text, digit by digit. Every step is one the
// unit rounds (quotients by ten, products by ten, sums with the correction), computed exactly in
// integers (exact.h), so that the text is the unit's to the last noise digit.
#include <array>
#include <bit>
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/exact.h"
#include "realtext/extended.h"
#include "realtext/far_digits.h"
#include "realtext/real_text.h"
#include "realtext/wide.h"

namespace product {

namespace {

using exact::Real;

// Integers below 10^SHORT_MOST have at most as many digits; the powers of ten bound them.
constexpr int SHORT_MOST = 18;

struct RealType {
  int maxlength, minlength, explength;
  Real correction;
  Real below_one;    // 1 − correction, as the unit computes it
  Real below_tenth;  // tenth − correction
  // Below short_below[d] a value with d integer digits has exactly d quotients above below_one
  // (short_integer_digits); all 0 for a correction too small to leave that margin.
  std::array<Real, SHORT_MOST + 1> short_below;
  std::array<exact::IntegerBounds, exact::FAR_DIGITS_MOST + 1> far_integer;  // by digits wanted
};

// Of a value x with d integer digits, the quotient x / 10^(d−1) ≥ 1 lies above below_one, and
// x / 10^d < 1 lies below it when x < 10^d·(1 − 3c) for the correction c: its d roundings raise it
// by a factor below 1 + (d + 1)·2^-64, the unit's 1 − c lies at most 2^-65 below the exact one,
// and the bound's own two roundings move it by at most 2^-63 of it. 2c covers the three from
// c ≥ 2^-59 on ((SHORT_MOST + 1)·2^-64 + 2^-65 + 2^-63 < 2^-58); the extended type's smaller
// correction leaves no such margin. (Differential test: StrRealAgainstX87.ShortEdges.)
constexpr int SHORT_MARGIN_BITS = 59;
constexpr std::array<Real, SHORT_MOST + 1> short_below(float80::Extended correction) {
  std::array<Real, SHORT_MOST + 1> below{};
  if (exact::of(correction).exponent < -SHORT_MARGIN_BITS - (exact::SIGNIFICAND_BITS - 1))
    return below;
  float80::Extended power = 1;
  for (Real& b : below) {
    b = exact::of(power - power * (float80::Extended(3) * correction));
    power = power * exact::TEN;
  }
  return below;
}

constexpr std::array<exact::IntegerBounds, exact::FAR_DIGITS_MOST + 1> far_integer_bounds(
    float80::Extended correction) {
  std::array<exact::IntegerBounds, exact::FAR_DIGITS_MOST + 1> bounds{};
  for (int wanted = 0; wanted <= exact::FAR_DIGITS_MOST; ++wanted)
    bounds[wanted] = exact::integer_bounds(exact::of(float80::Extended(1) - correction),
                                           exact::of(correction), wanted);
  return bounds;
}

constexpr RealType real_type(int maxlength, int minlength, int explength,
                             float80::Extended correction) {
  return {maxlength,
          minlength,
          explength,
          exact::of(correction),
          exact::of(float80::Extended(1) - correction),
          exact::of(exact::TENTH - correction),
          short_below(correction),
          far_integer_bounds(correction)};
}

constexpr float80::Extended CORRECTION_SINGLE =
    float80::from_stored({0x5A, 0x53, 0xCB, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0x3F});
constexpr float80::Extended CORRECTION_DOUBLE =
    float80::from_stored({0x5B, 0x48, 0x4D, 0x0C, 0x00, 0x00, 0x00, 0x80, 0xCB, 0x3F});
constexpr float80::Extended CORRECTION_EXTENDED =
    float80::from_stored({0xCE, 0xA1, 0x59, 0x07, 0x00, 0x00, 0x00, 0x80, 0xC0, 0x3F});

constexpr RealType REALTYPES[REALTYPE_COUNT] = {
    real_type(16, 8, 4, CORRECTION_SINGLE),    real_type(22, 9, 5, CORRECTION_DOUBLE),
    real_type(25, 10, 6, CORRECTION_EXTENDED), real_type(23, 10, 6, CORRECTION_DOUBLE),
    real_type(25, 10, 0, CORRECTION_EXTENDED), real_type(25, 10, 6, CORRECTION_EXTENDED),
};

// A type's digits fill its maximum length less the exponent, the sign slot and the point; the
// exponent's own length holds "E" and its sign before its digits.
constexpr int SIGN_AND_POINT = 2;
constexpr int EXPONENT_MARKS = 2;
constexpr int EXPONENT_DIGITS = 4;
static_assert([] {
  for (const RealType& t : REALTYPES)
    if (t.explength - EXPONENT_MARKS > EXPONENT_DIGITS) return false;
  return true;
}());

// The most digits a type can ask for, and the half units that round at each last digit:
// half / 10^budget, the power exact.
constexpr int MOST_BUDGET = 23;
static_assert([] {
  for (const RealType& t : REALTYPES)
    if (t.maxlength - t.explength - SIGN_AND_POINT > MOST_BUDGET) return false;
  return true;
}());
constexpr std::array<Real, MOST_BUDGET + 1> ADDENDS = [] {
  std::array<Real, MOST_BUDGET + 1> addends{};
  float80::Extended factor = 1;
  for (Real& a : addends) {
    a = exact::of(exact::HALF / factor);
    factor = factor * exact::TEN;
  }
  return addends;
}();

constexpr Real ONE = exact::of(1);
constexpr Real FIVE = exact::of(exact::FIVE);

// Text limits: the working text holds 255 bytes; no run of zeros longer than ZERO_RUN is put in at
// once; the fixed form serves exponents up to FIXED_MOST (values below 10^36).
constexpr int TEXT_CAPACITY = 255;
constexpr int ZERO_RUN = 40;
constexpr std::int32_t FIXED_MOST = 35;

// The digit buffer of one call, 1-based: the sign slot, the carry slot ("0" until a rounding
// carries past the first digit), then the digits. No type produces more than MOST_BUDGET digits
// and the one zero the exponent form may add.
constexpr int SIGN_SLOT = 1, CARRY_SLOT = 2;
constexpr int DIGITS_CAPACITY = CARRY_SLOT + MOST_BUDGET + 1;
constexpr int BLOCK_DIGITS = 8;  // digits that go in at once, as a word

struct Digits {
  std::uint8_t slot[DIGITS_CAPACITY + 1 + BLOCK_DIGITS] = {0, BLANK, '0'};  // a word's room past
  int last = CARRY_SLOT;
  std::int32_t budget = 0;
  std::int32_t exponent = 0;

  void put(std::uint64_t digit);
};

// Adds one at position and carries leftwards; a carry past the first digit ends in the carry slot.
void ROUNDSTR(Digits& s, int position) {
  std::uint8_t carry = 1;
  do {
    s.slot[position] = static_cast<std::uint8_t>(s.slot[position] + carry);
    carry = 0;
    if (s.slot[position] > '9') {
      s.slot[position] = '0';
      carry = 1;
    }
    --position;
  } while (carry != 0);
}

constexpr std::uint64_t DIGIT_BASE = 10;

// A run of `count` equal bytes (zeros, blanks): up to SHORT_RUN in at most two words that overlap
// where the run is not a whole word, faster than a loop of bytes or the C library's call for the
// short runs of the number text; nothing is written outside the run. (Short runs of digits are
// copied a byte at a time, Text::copy: a word loaded from bytes just stored in several pieces
// waits for all of them to reach the cache.)
constexpr int SHORT_RUN = 16;
constexpr std::uint64_t EVERY_BYTE = 0x0101'0101'0101'0101;

template <typename Word>
void fill_two(std::uint8_t* to, int count, std::uint64_t bytes) {
  const auto w = static_cast<Word>(bytes);
  std::memcpy(to, &w, sizeof w);
  std::memcpy(to + count - static_cast<int>(sizeof(Word)), &w, sizeof w);
}

[[gnu::always_inline]] inline void fill(std::uint8_t* to, int count, std::uint8_t byte) {
  if (count > SHORT_RUN) {
    std::memset(to, byte, static_cast<std::size_t>(count));
    return;
  }
  const std::uint64_t bytes = byte * EVERY_BYTE;
  if (count >= 8) return fill_two<std::uint64_t>(to, count, bytes);
  if (count >= 4) return fill_two<std::uint32_t>(to, count, bytes);
  if (count >= 2) return fill_two<std::uint16_t>(to, count, bytes);
  if (count == 1) *to = byte;
}

// The characters of 00 to 99, two by two.
constexpr std::uint64_t PAIR_BASE = DIGIT_BASE * DIGIT_BASE;
constexpr auto PAIR = static_cast<std::uint32_t>(PAIR_BASE);
constexpr std::array<std::uint8_t, 2 * PAIR_BASE> DIGIT_PAIRS = [] {
  std::array<std::uint8_t, 2 * PAIR_BASE> pairs{};
  for (std::size_t i = 0; i < PAIR_BASE; ++i) {
    pairs[2 * i] = static_cast<std::uint8_t>('0' + i / DIGIT_BASE);
    pairs[2 * i + 1] = static_cast<std::uint8_t>('0' + i % DIGIT_BASE);
  }
  return pairs;
}();

// The characters of the pair n below 100 as a word, the first in its lowest byte.
std::uint64_t pair_word(std::uint32_t n) {
  return exact::little_endian<std::uint16_t>(&DIGIT_PAIRS[2 * n]);
}

// The eight decimal digits of n below 10^8 as one word, its lowest byte the most significant
// digit; the four pairs do not wait for one another.
constexpr std::uint32_t HALF_BLOCK = 10'000;
constexpr int PAIR_BITS = 16;
std::uint64_t eight_digits(std::uint32_t n) {
  const std::uint32_t high = n / HALF_BLOCK, low = n % HALF_BLOCK;
  return pair_word(high / PAIR) | pair_word(high % PAIR) << PAIR_BITS |
         pair_word(low / PAIR) << 2 * PAIR_BITS | pair_word(low % PAIR) << 3 * PAIR_BITS;
}

constexpr std::uint64_t BLOCK = 100'000'000;
constexpr int BYTE_BITS = 8;

// The low bytes of w as one store, the lowest first, whatever the processor's byte order.
template <typename Word>
void put_word(std::uint8_t* at, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto word = static_cast<Word>(w);
    std::memcpy(at, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof(Word); ++i)
      at[i] = static_cast<std::uint8_t>(w >> (BYTE_BITS * i));
  }
}

// The `count` (1 to 8) low bytes of w, the lowest first, at `at` and nowhere else: one store, or
// two that overlap where count is not the width of one.
void put_bytes(std::uint8_t* at, std::uint64_t w, int count) {
  constexpr int WORD = 8, HALF = 4, QUARTER = 2;
  if (count == WORD) return put_word<std::uint64_t>(at, w);
  if (count >= HALF) {
    put_word<std::uint32_t>(at, w);
    return put_word<std::uint32_t>(at + count - HALF, w >> (BYTE_BITS * (count - HALF)));
  }
  if (count >= QUARTER) {
    put_word<std::uint16_t>(at, w);
    return put_word<std::uint16_t>(at + count - QUARTER, w >> (BYTE_BITS * (count - QUARTER)));
  }
  *at = static_cast<std::uint8_t>(w);
}

// The `count` (1 to 8) decimal digits of n as a word, the first in its lowest byte; as few pairs
// as they need.
std::uint64_t leading_digits(std::uint32_t n, int count) {
  constexpr int PAIR_DIGITS = 2, FOUR_DIGITS = 4;
  if (count <= PAIR_DIGITS) return pair_word(n) >> (BYTE_BITS * (PAIR_DIGITS - count));
  if (count <= FOUR_DIGITS)
    return (pair_word(n / PAIR) | pair_word(n % PAIR) << PAIR_BITS) >>
           (BYTE_BITS * (FOUR_DIGITS - count));
  return eight_digits(n) >> (BYTE_BITS * (BLOCK_DIGITS - count));
}

// The `count` (1 to 24) decimal digits of n at `at`, most significant first, none of them above
// 9: the leading ones (1 to 8), then the blocks of eight.
constexpr int DECIMAL_MOST = 3 * BLOCK_DIGITS;
static_assert(SHORT_MOST <= DECIMAL_MOST && exact::FAR_DIGITS_MOST <= DECIMAL_MOST);

void put_decimal(std::uint8_t* at, std::uint64_t n, int count) {
  const int blocks = (count - 1) / BLOCK_DIGITS;  // of eight after the leading digits
  const int leading = count - blocks * BLOCK_DIGITS;
  const std::uint64_t high = blocks == 0 ? n : n / BLOCK, last = n - high * BLOCK;
  if (blocks == 2) {
    const std::uint64_t first = high / BLOCK;
    put_bytes(at, leading_digits(static_cast<std::uint32_t>(first), leading), leading);
    put_word<std::uint64_t>(at + leading,
                            eight_digits(static_cast<std::uint32_t>(high - first * BLOCK)));
  } else {
    put_bytes(at, leading_digits(static_cast<std::uint32_t>(high), leading), leading);
  }
  if (blocks > 0)
    put_word<std::uint64_t>(at + count - BLOCK_DIGITS,
                            eight_digits(static_cast<std::uint32_t>(last)));
}

// Up to eight digits go in as one word, which may reach past them into slots that hold no digit
// yet.
void put_digits(Digits& s, std::uint64_t n, int count) {
  std::uint8_t* at = s.slot + s.last + 1;
  s.last += count;
  if (count <= BLOCK_DIGITS)
    return put_word<std::uint64_t>(at, leading_digits(static_cast<std::uint32_t>(n), count));
  put_decimal(at, n, count);
}

// No digit is above 9. An integer digit is whole(q) − 10·whole(q'), q' the quotient q / 10 as
// rounded, both below 2^64: q' lies on the same side of every whole M as q of 10·M (see
// short_integer_digits), so whole(q') is whole(q) / 10. A fraction digit is the whole part of a
// product by ten of a value below 1 (fraction_digits reduces it from 1 on), which rounds below 10.
void Digits::put(std::uint64_t digit) { slot[++last] = static_cast<std::uint8_t>('0' + digit); }

// The integer digits: each quotient less ten times the whole part of the next (more significant)
// one, from the most significant down, as far as the budget goes; the first digit not produced
// rounds, with the correction added.
// From 2^80 on the ring of quotients wraps, and the digits may be certain without the chain.
constexpr std::int32_t FAR_ABOVE = 80 - (exact::SIGNIFICAND_BITS - 1);

// A value x of 1 up to 2^63 takes its integer digits straight from its whole part. For every
// whole M, no quotient of the chain crosses M·10^k on its way to x / 10^k: if q ≠ N = 10·N', both
// below 2^64, then |q − N| is at least the unit of N's last place (N, a multiple of ten, is no
// power of two), while q / 10 rounds to N' only within half a unit of N''s last place, at most a
// sixteenth of N's. So the whole part of each quotient is that of the exact x / 10^k, and the
// digits are those of x's whole part. (Differential test: StrRealAgainstX87.ShortEdges.)
bool short_integer_digits(Digits& s, Real value, const RealType& type) {
  if (value.exponent >= 0 || s.budget < 1) return false;  // from 2^63 on, or no digit wanted
  const std::uint64_t whole = exact::whole(value);
  if (whole == 0) return false;
  int count = 1;
  while (count < SHORT_MOST && whole >= exact::DECIMAL_POWERS[count]) ++count;
  if (!exact::less(value, type.short_below[count])) return false;
  if (count <= s.budget) {
    s.exponent = count - 1;
    put_digits(s, whole, count);
    s.budget -= count;
    return true;
  }
  // The digits the budget holds, then the rounding entry x / 10^j: x itself when j = 0, else a
  // rounded quotient whose whole part, and so its last digit d, is the exact one's. d + its
  // fraction + the correction reaches 5 when d is 5 or more and stays below it when d is 3 or
  // less; at 4 the fraction would decide, and the chain runs.
  const int j = count - 1 - s.budget;
  const std::uint64_t entry = whole / exact::DECIMAL_POWERS[j];
  bool round_up;
  if (j == 0) {
    round_up = !exact::less(
        exact::sum(exact::minus(value, entry / DIGIT_BASE * DIGIT_BASE), type.correction), FIVE);
  } else {
    constexpr std::uint64_t UNDECIDED = 4;
    const std::uint64_t d = entry % DIGIT_BASE;
    if (d == UNDECIDED) return false;
    round_up = d > UNDECIDED;
  }
  s.exponent = count - 1;
  put_digits(s, entry / DIGIT_BASE, s.budget);
  s.budget = -1;
  if (round_up) ROUNDSTR(s, s.last);
  return true;
}

void GETINTPART(Digits& s, Real value, const RealType& type) {
  if (short_integer_digits(s, value, type)) return;
  if (value.exponent >= FAR_ABOVE) {
    const int wanted = s.budget < exact::FAR_DIGITS_MOST ? s.budget : exact::FAR_DIGITS_MOST;
    exact::FarInteger far;
    if (exact::far_integer_digits(value, wanted, type.far_integer[wanted], far)) {
      s.exponent = far.count - 1;
      put_digits(s, far.digits, wanted);
      s.budget = -1;
      if (far.round_up) ROUNDSTR(s, s.last);
      return;
    }
  }
  if (!exact::less(type.below_one, value)) return;  // no quotient above
  Real ring[exact::QUOTIENT_RING];
  const int n = exact::quotients_above(value, type.below_one, ring);

  s.exponent = n - 1;
  const bool wrapped = n > exact::QUOTIENT_RING;
  const int digit_entries = wrapped ? exact::QUOTIENT_RING - 1 : n;  // the oldest only rounds
  auto entry = [&](int t) { return ring[(n - 1 - t) % exact::QUOTIENT_RING]; };
  std::uint64_t prev = 0;  // ten times the whole part of the entry before
  int t = 0;
  do {
    --s.budget;
    s.put(exact::whole(exact::minus(entry(t), prev)));
    prev = exact::whole(entry(t)) * DIGIT_BASE;
  } while (++t < digit_entries && s.budget != 0);
  if (!wrapped && t == n) return;

  s.budget = -1;
  const Real rest = exact::sum(exact::minus(entry(t), prev), type.correction);
  if (!exact::less(rest, FIVE)) ROUNDSTR(s, s.last);
}

// Far below the tenth (2^-15 of it: four products by ten or more) the digits of the exponent
// form may be certain without the chain.
constexpr std::int32_t FAR_BELOW = 15;

void cap_budget(Digits& s, std::int32_t decimals) {
  if (decimals >= 0 && s.budget > decimals) s.budget = decimals;
}

// Below 0.99 × 10^-n the next n products by ten stay below 1, whatever their roundings
// ((1 + 2^-64)^n differs from 1 by far less): n zeros.
constexpr std::array<Real, MOST_BUDGET + 1> ZEROS_BELOW = [] {
  std::array<Real, MOST_BUDGET + 1> below{};
  float80::Extended power = 1;
  for (Real& b : below) {
    b = exact::of(float80::Extended(0.99) / power);
    power = power * exact::TEN;
  }
  return below;
}();

void put_zeros(Digits& s, std::int32_t count) {
  fill(s.slot + s.last + 1, count, '0');
  s.last += count;
}

// A fraction below 1 that is a multiple of 2^-61, in units of 2^-64. From there on every product
// by ten is exact (below 16, and a multiple of 2^-60), so the digits are the fraction's own.
bool eighths(Real x, std::uint64_t& units) {
  constexpr int EIGHTH_BITS = 3;
  if (exact::is_zero(x)) {
    units = 0;
    return true;
  }
  const int dropped = -(x.exponent + exact::SIGNIFICAND_BITS);  // x < 1: 0 or more
  if (dropped >= exact::SIGNIFICAND_BITS || std::countr_zero(x.significand) < dropped + EIGHTH_BITS)
    return false;
  units = x.significand >> dropped;
  return true;
}

void put_fraction_digits(Digits& s, std::uint64_t units, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const exact::Wide tenfold = exact::multiply(units, DIGIT_BASE);
    s.slot[++s.last] = static_cast<std::uint8_t>('0' + tenfold.high);
    units = tenfold.low;
  }
}

// The digits after the integer part, rounded half-up once at the last digit the budget allows.
void fraction_digits(Digits& s, Real value, std::int32_t decimals, const RealType& type) {
  if (exact::less(type.below_one, value)) value = exact::fraction(value);
  cap_budget(s, decimals);
  if (s.last == CARRY_SLOT && !exact::is_zero(value) && decimals < 0 &&
      s.budget <= exact::FAR_DIGITS_MOST &&
      value.exponent <= type.below_tenth.exponent - FAR_BELOW) {
    exact::FarFraction far;
    if (exact::far_fraction_digits(value, s.budget, type.below_tenth, type.correction,
                                   ADDENDS[s.budget], far)) {
      s.exponent -= far.steps + 1;
      put_digits(s, far.digits, s.budget);
      return;
    }
  }
  if (s.last == CARRY_SLOT && !exact::is_zero(value)) {
    // With decimals given, each leading zero uses up a digit; once none is left, the text is
    // zeros whatever follows, so the scaling stops there.
    std::int32_t steps;
    const std::int32_t most = decimals >= 0 ? s.budget + 1 : INT32_MAX;
    // So far below that every product stays under the tenth, the chain's end is known.
    if (decimals >= 0 && most < MOST_BUDGET && exact::less(value, ZEROS_BELOW[most + 1]))
      steps = most;
    else
      value = exact::tenfold_below(value, type.below_tenth, most, steps);
    s.exponent -= steps + 1;
    if (decimals >= 0) s.budget -= steps;
  }
  if (s.budget < 0) return;

  const Real addend = ADDENDS[s.budget];
  value = exact::sum(value, type.correction);
  if (!exact::less(value, addend)) value = exact::sum(value, addend);
  if (!exact::less(value, ONE)) {  // below 2: the whole part is 1
    ROUNDSTR(s, s.last);
    value = exact::fraction(value);
    if (decimals < 0 && --s.budget == 0) s.slot[++s.last] = '0';
  }
  for (std::int32_t i = 0; i < s.budget; ++i) {
    // The rule takes the fraction of a value greater than 1; it is taken of 1 itself as well, or
    // a product of exactly 1 would count its whole part twice: as the digit 1, then in a digit of
    // ten (1.099949999999999778 with 4 decimals, 3FFF8CCB295E9E1B009A, would show 1.2000, not
    // 1.1000; StrReal.ValueOfExactlyOneInFractionLoopIsNotCarriedTwice).
    if (!exact::less(value, ONE)) value = exact::fraction(value);
    const std::int32_t left = s.budget - i;
    if (exact::less(value, ZEROS_BELOW[left])) return put_zeros(s, left);
    std::uint64_t units;
    if (eighths(value, units)) return put_fraction_digits(s, units, left);
    value = exact::tenfold(value);
    s.put(exact::whole(value));
  }
}

// The number text, built left to right into TEXT_CAPACITY bytes.
struct Text {
  // Runs of LONG_RUN digits or more go to the C library's copy, which is faster for them than a
  // loop of bytes but costs the short runs of fixed forms more than it saves.
  static constexpr int LONG_RUN = 8;
  std::uint8_t* bytes;
  std::uint8_t* end = bytes;  // past the last byte written

  int length() const { return static_cast<int>(end - bytes); }
  void push(std::uint8_t c) { *end++ = c; }
  // count bytes from digits at `from`, zeros past their end: the digits first, then the zeros.
  void copy(const std::uint8_t* digits, int count_of_digits, int from, int count) {
    if (count <= 0) return;
    const int left = count_of_digits - from;
    const int present = left < 0 ? 0 : left < count ? left : count;
    if (present >= LONG_RUN)
      std::memcpy(end, digits + from, static_cast<std::size_t>(present));
    else
      for (int i = 0; i < present; ++i) end[i] = digits[from + i];
    end += present;
    zeros(count - present);
  }
  void zeros(int count) {
    fill(end, count, '0');
    end += count;
  }
};

void fixed_form(Text& text, const std::uint8_t* digits, int count, bool sign, std::int32_t exponent,
                std::int32_t decimals) {
  if (sign) text.push('-');
  if (exponent >= 0) {
    text.copy(digits, count, 0, exponent + 1);
    if (decimals == 0) return;
    text.push('.');
    text.copy(digits, count, exponent + 1, decimals);
    return;
  }
  text.push('0');
  if (decimals == 0) return;
  text.push('.');
  // The zeros before the first digit; a cut run leaves the digits nearer the point.
  const int zeros = (-exponent < ZERO_RUN ? -exponent : ZERO_RUN) - 1;
  const int shown = decimals < zeros ? decimals : zeros;
  text.copy(digits, 0, 0, shown);
  text.copy(digits, count, 0, decimals - shown);
}

// "E", the exponent's sign and its digits.
void put_exponent(Text& text, std::int32_t exponent, int explength) {
  text.push('E');
  text.push(exponent < 0 ? '-' : '+');
  // The format's values lie within 10^±4952, so the exponent has at most four digits: two pairs,
  // shown from the first that is not a leading zero, or as many as the type's length leaves
  // (never more than four) where that is more.
  const std::uint32_t magnitude = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                               : static_cast<std::uint32_t>(exponent);
  const std::uint32_t four = static_cast<std::uint32_t>(pair_word(magnitude / PAIR) |
                                                        pair_word(magnitude % PAIR) << PAIR_BITS);
  constexpr std::uint32_t TEN = 10, HUNDRED = 100, THOUSAND = 1000;
  const int significant = 1 + (magnitude >= TEN) + (magnitude >= HUNDRED) + (magnitude >= THOUSAND);
  const int least = explength - EXPONENT_MARKS;
  const int shown = significant > least ? significant : least;
  put_bytes(text.end, four >> (BYTE_BITS * (EXPONENT_DIGITS - shown)), shown);
  text.end += shown;
}

void exponent_form(Text& text, std::uint8_t sign_slot, const std::uint8_t* digits, int count,
                   std::int32_t exponent, int explength) {
  text.push(sign_slot);
  if (count > 0) text.push(digits[0]);
  text.push('.');
  text.copy(digits, count, 1, count - 1);
  put_exponent(text, exponent, explength);
}

// From 2^120 (over 10^36) the fixed form gives way to the exponent form.
constexpr std::int32_t EXPONENT_FORM_FROM = 120 - (exact::SIGNIFICAND_BITS - 1);

// The exponent form of `count` digits held in one integer with leading zeros where it has fewer:
// all of them from the third byte on, then the first moved in front of the point.
void digits_exponent_form(Text& text, bool sign, std::uint64_t digits, int count,
                          std::int32_t exponent, int explength) {
  std::uint8_t* out = text.end;
  out[0] = sign ? '-' : BLANK;
  put_decimal(out + 2, digits, count);
  out[1] = out[2];
  out[2] = '.';
  text.end = out + 2 + count;
  put_exponent(text, exponent, explength);
}

// The exponent form straight from certain far integer digits, without the digit buffer: the
// `wanted` digits D that GETINTPART puts (with leading zeros where D has fewer) and ROUNDSTR's
// carry are one sum, D + 1 when they round up; where that reaches 10^wanted the carry has passed
// the first digit into the carry slot, and the digits are 1 and `wanted` zeros, one decimal
// exponent up. Where the digits are not certain, GETINTPART tries again and then runs the chain.
// From 2^120 on the text takes the exponent form whatever the decimals (the exponent is 36 or
// more). (Differential test: StrRealAgainstX87.DecimalEdges for the digits and the carry,
// ShortcutEdges next to 2^120 and 10^36.)
bool far_integer_form(Text& text, Real value, int budget, bool sign, const RealType& type) {
  if (value.exponent < FAR_ABOVE) return false;
  const int wanted = budget < exact::FAR_DIGITS_MOST ? budget : exact::FAR_DIGITS_MOST;
  exact::FarInteger far;
  if (!exact::far_integer_digits(value, wanted, type.far_integer[wanted], far)) return false;
  const std::uint64_t digits = far.digits + (far.round_up ? 1 : 0);
  if (digits != exact::DECIMAL_POWERS[wanted]) {
    digits_exponent_form(text, sign, digits, wanted, far.count - 1, type.explength);
    return true;
  }
  std::uint8_t* out = text.end;
  out[0] = sign ? '-' : BLANK;
  out[1] = '1';
  out[2] = '.';
  text.end = out + 3;
  text.zeros(wanted);
  put_exponent(text, far.count, type.explength);
  return true;
}

// The exponent form straight from certain far fraction digits (fraction_digits' first case, with
// what it then leaves: no integer digit, the exponent −(steps + 1), `budget` digits and no carry).
// Where they are not certain, fraction_digits tries again and then runs the chain.
bool far_fraction_form(Text& text, Real value, int budget, bool sign, const RealType& type) {
  if (exact::is_zero(value) || budget > exact::FAR_DIGITS_MOST ||
      value.exponent > type.below_tenth.exponent - FAR_BELOW)
    return false;
  exact::FarFraction far;
  if (!exact::far_fraction_digits(value, budget, type.below_tenth, type.correction, ADDENDS[budget],
                                  far))
    return false;
  digits_exponent_form(text, sign, far.digits, budget, -(far.steps + 1), type.explength);
  return true;
}

// Infinities and NaNs have an exponent field of all ones; their text has no digits.
bool special_text(Text& text, std::uint64_t significand, std::uint16_t sign_exponent) {
  if ((sign_exponent & exact::EXPONENT_MASK) != exact::EXPONENT_MASK) return false;
  const char* special = (significand << 1) != 0                  ? "Nan"
                        : (sign_exponent & exact::SIGN_BIT) != 0 ? "-Inf"
                                                                 : "+Inf";
  for (; *special != 0; ++special) text.push(static_cast<std::uint8_t>(*special));
  return true;
}

// An unnormal (an exponent field neither 0 nor all ones, the integer bit clear) is no operand for
// the unit: comparing it is an invalid operation, which traps here under the system's control
// word (run-time error 207).
bool unnormal(std::uint64_t significand, std::uint16_t sign_exponent) {
  const int field = sign_exponent & exact::EXPONENT_MASK;
  return (significand & exact::INTEGER_BIT) == 0 && field != 0 && field != exact::EXPONENT_MASK;
}

// With the invalid operation masked, every step after the comparison gives the indefinite NaN,
// whose digits (those of the integer indefinite) are zeros, after the scaling loop that did not
// run has set the exponent to -1.
void indefinite_digits(Digits& s, std::int32_t decimals) {
  cap_budget(s, decimals);
  s.exponent = -1;
  for (std::int32_t i = 0; i < s.budget; ++i) s.slot[++s.last] = '0';
}

// A fixed form whose value is not 0 and lies below ZEROS_BELOW[decimals + 2] is all zeros: the
// integer digits find no quotient above 1 − c, and fraction_digits takes its known end of the
// chain (decimals + 1 products below the tenth), which uses up every digit: 0, the point and
// `decimals` zeros, as fixed_form writes them for an exponent of −(decimals + 2). (0 itself skips
// the scaling, and its digits are those of the correction.) Read off the stored fields: a field
// below that of the bound's leading bit holds values below 2^(that bit), and the bound is not
// below it; field 0 holds no unnormal, the others hold one where the integer bit is clear. Where
// fraction_digits knows no end (decimals + 1 ≥ MOST_BUDGET) the field is 0, which none is below.
// The text stays all zeros far above the bound (up to half a unit of the last decimal), so its
// field decides only which way the zeros are written. (Differential test:
// StrRealAgainstX87.ShortcutEdges, next to every bound and its field, with unnormals there.)
constexpr std::array<int, MOST_BUDGET + 1> ZERO_FIELDS = [] {
  std::array<int, MOST_BUDGET + 1> fields{};
  for (int d = 0; d + 1 < MOST_BUDGET; ++d)
    fields[d] = ZEROS_BELOW[d + 2].exponent + exact::SIGNIFICAND_BITS - 1 + exact::EXPONENT_BIAS;
  return fields;
}();

bool all_zeros(std::uint64_t significand, std::uint16_t sign_exponent, std::int32_t decimals) {
  const int field = sign_exponent & exact::EXPONENT_MASK;
  if (decimals < 0 || field >= ZERO_FIELDS[decimals]) return false;
  return (significand & exact::INTEGER_BIT) != 0 || (field == 0 && significand != 0);
}

// Where the blanks go and how much of the result is written: a field wider than the result is
// filled only as far as the result holds, and the stream writes the rest of the blanks.
struct Placement {
  int blanks, length;  // blanks shown, and all that the result holds
};

Placement placement(std::int32_t width, int capacity, int length) {
  const std::int32_t field = width < capacity ? width : capacity;
  int blanks = length < field ? field - length : 0;
  if (blanks > TEXT_CAPACITY) blanks = TEXT_CAPACITY;
  const int total = blanks + length < TEXT_CAPACITY ? blanks + length : TEXT_CAPACITY;
  const int n = total < capacity ? total : capacity;
  return {blanks < n ? blanks : n, n};
}

// The all-zero fixed form (all_zeros) has a length known before it is written: where the result
// holds all of it, it goes straight behind its blanks, which then need not give way to it.
bool zeros_in_place(std::int32_t width, std::int32_t decimals, std::uint64_t significand,
                    std::uint16_t sign_exponent, std::uint8_t* result, int capacity) {
  if (!all_zeros(significand, sign_exponent, decimals)) return false;
  const bool sign = (sign_exponent & exact::SIGN_BIT) != 0;
  const int length = (sign ? 1 : 0) + 1 + (decimals > 0 ? 1 + decimals : 0);
  const Placement place = placement(width, capacity, length);
  if (place.blanks + length > place.length) return false;  // cut: the general way
  if (place.blanks > 0) fill(result + 1, place.blanks, BLANK);
  Text text{result + 1 + place.blanks};
  if (sign) text.push('-');
  text.push('0');
  if (decimals > 0) {
    text.push('.');
    text.zeros(decimals);
  }
  result[0] = static_cast<std::uint8_t>(place.length);
  return true;
}

// The number text; true where it has written the whole result itself (zeros_in_place).
bool number_text(Text& text, std::int32_t& width, std::int32_t decimals, float80::Extended value,
                 const RealType& type, std::uint8_t* result, int capacity) {
  const float80::Stored stored = float80::stored(value);
  const std::uint64_t significand = exact::significand_of(stored);
  const std::uint16_t sign_exponent = exact::sign_exponent_of(stored);
  if (special_text(text, significand, sign_exponent)) return false;

  const bool sign = (sign_exponent & exact::SIGN_BIT) != 0;
  const std::int32_t budget = type.maxlength - type.explength - SIGN_AND_POINT;
  if (decimals > budget) decimals = budget;
  if (zeros_in_place(width, decimals, significand, sign_exponent, result, capacity)) return true;
  Digits s;
  s.budget = budget;
  if (decimals < 0) {
    if (0 <= width && width < type.minlength) width = type.minlength;
    if (0 < width && width < type.maxlength) s.budget = width - type.explength - SIGN_AND_POINT;
  }
  if (unnormal(significand, sign_exponent)) {
    float80::compare_with_zero(value);
    float80::wait();
    indefinite_digits(s, decimals);
  } else {
    const Real magnitude = exact::magnitude_of(stored);
    if ((decimals < 0 || magnitude.exponent >= EXPONENT_FORM_FROM) &&
        far_integer_form(text, magnitude, s.budget, sign, type))
      return false;
    if (decimals < 0 && far_fraction_form(text, magnitude, s.budget, sign, type)) return false;
    GETINTPART(s, magnitude, type);
    fraction_digits(s, magnitude, decimals, type);
  }

  int first = CARRY_SLOT + 1;
  if (s.slot[CARRY_SLOT] != '0') {
    first = CARRY_SLOT;
    ++s.exponent;
  }
  if (sign) s.slot[SIGN_SLOT] = '-';
  const std::uint8_t* digits = s.slot + first;
  const int count = s.last - first + 1;
  if (decimals >= 0 && s.exponent <= FIXED_MOST)
    fixed_form(text, digits, count, sign, s.exponent, decimals);
  else
    exponent_form(text, s.slot[SIGN_SLOT], digits, count, s.exponent, type.explength);
  return false;
}

}  // namespace

void STR_REAL(std::int32_t width, std::int32_t decimals, float80::Extended value, int realtype,
              std::uint8_t* result, int capacity) {
  const RealType& type = REALTYPES[realtype];
  if (width == WIDTH_MAXLENGTH) width = type.maxlength;
  // A result that holds any text gets it in place, where it stays unless blanks go in front.
  std::uint8_t own[TEXT_CAPACITY];
  const bool in_place = capacity >= TEXT_CAPACITY;
  Text text{in_place ? result + 1 : own};
  if (number_text(text, width, decimals, value, type, result, capacity)) return;

  // The blanks give way to the number.
  const Placement place = placement(width, capacity, text.length());
  if (place.blanks > 0 || !in_place) {
    std::memmove(result + 1 + place.blanks, text.bytes,
                 static_cast<std::size_t>(place.length - place.blanks));
    std::memset(result + 1, BLANK, static_cast<std::size_t>(place.blanks));
  }
  result[0] = static_cast<std::uint8_t>(place.length);
}

}  // namespace product
