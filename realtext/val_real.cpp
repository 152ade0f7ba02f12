// VAL_REAL: a number token as an 80-bit value, scaled by powers of ten built on the unit.
#include <array>
#include <bit>
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/exact.h"
#include "realtext/extended.h"
#include "realtext/real_text.h"

using exact::TEN;
using float80::Extended;

namespace product {

namespace {

// Powers beyond this are applied in two steps, so that 10^4930 itself stays in range.
constexpr std::int32_t FIRST_STEP = 4930;
// 10^4933 overflows; multiplying an overflowed power further changes nothing, so no more
// multiplications than this are made, however large the exponent.
constexpr std::int32_t OVERFLOWING_POWER = 4933;
constexpr std::int32_t EXPONENT_CAP = 100'000'000;
static_assert(EXPONENT_CAP > FIRST_STEP + OVERFLOWING_POWER && EXPONENT_CAP < INT32_MAX / 10);

// 10^k as the unit makes it, from 1 by k multiplications by ten each rounded: every power below
// EVERY (the doubles' exponents and more, 6 KB), then every eighth below the overflowing power;
// the compiler rounds them as the unit does.
constexpr std::int32_t EVERY = 400;
constexpr std::int32_t STRIDE = 8;
template <std::size_t N>
constexpr std::array<Extended, N> powers(std::int32_t stride) {
  std::array<Extended, N> table{};
  Extended power = 1;
  for (std::size_t i = 0; i < N; ++i) {
    table[i] = power;
    for (std::int32_t k = 0; k < stride && i + 1 < N; ++k) power = power * TEN;
  }
  return table;
}
constexpr auto FIRST_POWERS = powers<EVERY>(1);
constexpr auto POWERS = powers<(OVERFLOWING_POWER - 1) / STRIDE + 1>(STRIDE);

Extended power_of_ten(std::int32_t e) {
  if (e < EVERY) return FIRST_POWERS[static_cast<std::size_t>(e)];
  if (e > OVERFLOWING_POWER) e = OVERFLOWING_POWER;
  Extended factor = POWERS[static_cast<std::size_t>(e / STRIDE)];
  for (std::int32_t i = 0; i < e % STRIDE; ++i) factor = factor * TEN;
  return factor;
}

// A routine of its own, which waits for the unit before it returns: a scaling beyond the
// extended range faults here, whatever the caller does with the value next.
[[gnu::noinline]] Extended scale(Extended v, std::int32_t e, bool negative_exponent) {
  const Extended factor = power_of_ten(e);
  return float80::waited(negative_exponent ? v / factor : v * factor);
}

// A byte's digit value, above 9 when it is no digit (the bytes below '0' wrap past it).
unsigned digit_of(std::uint8_t c) { return static_cast<unsigned>(c) - '0'; }
constexpr unsigned LAST_DIGIT = 9;
bool is_digit(std::uint8_t c) { return digit_of(c) <= LAST_DIGIT; }

// Whether the eight bytes at p are digits: a byte is one when its high half is 3 and stays 3 with
// 6 added (0x3A to 0x3F reach 4); a carry out of a byte comes only from a byte whose high half is
// F, which fails by itself.
[[gnu::always_inline]] inline bool eight_are_digits(const std::uint8_t* p,
                                                    const std::uint8_t* end) {
  if (end - p < 8) return false;
  const std::uint64_t v = exact::little_endian<std::uint64_t>(p);  // the first byte lowest
  constexpr std::uint64_t HIGH_HALVES = 0xF0F0F0F0F0F0F0F0, SIXES = 0x0606060606060606,
                          THREES = 0x3333333333333333;
  constexpr int HALF_BYTE = 4;
  return ((v & HIGH_HALVES) | (((v + SIXES) & HIGH_HALVES) >> HALF_BYTE)) == THREES;
}

// Whether the eight bytes at p are digits, and their value (the first most significant). The
// bytes lie in one word, the first lowest, and are worked on side by side, no lane carrying into
// the next:
// - less '0', each byte holds its digit d; times ten plus the word shifted by one byte, byte 2i
//   holds the pair p_i = 10·d_2i + d_2i+1 (at most 99, no carry);
// - the pairs p0 and p2 at bytes 0 and 4, p1 and p3 (shifted down by two bytes) likewise, each
//   multiplied by a constant with one factor in each half word: the upper half then holds
//   10^6·p0 + 10^2·p2 and 10^4·p1 + p3, whose sum is the value, below 10^8 < 2^32, and the lower
//   halves (10^2·p0 and p1) stay below 2^32, so nothing carries into it.
// (Differential test: ValRealAgainstX87, whose tokens hold runs of every length.)
[[gnu::always_inline]] inline bool eight_digits(const std::uint8_t* p, const std::uint8_t* end,
                                                std::uint64_t& value) {
  if (!eight_are_digits(p, end)) return false;
  std::uint64_t v = exact::little_endian<std::uint64_t>(p);  // the first byte lowest
  constexpr std::uint64_t ZEROS = 0x3030303030303030;
  constexpr int BYTE = 8, PAIR = 16, HALF_WORD = 32;
  v -= ZEROS;
  v = v * 10 + (v >> BYTE);
  constexpr std::uint64_t LANES = 0x000000FF000000FF;  // bytes 0 and 4
  constexpr std::uint64_t OUTER = 100 + (1'000'000ull << HALF_WORD),
                          INNER = 1 + (10'000ull << HALF_WORD);
  value = ((v & LANES) * OUTER + ((v >> PAIR) & LANES) * INNER) >> HALF_WORD;
  return true;
}

// A token's first digits, at most SHORT_DIGITS of them in all, gather in one integer, which no
// step rounds (10^19 < 2^64); the digits after them go to the Mantissa.
constexpr std::int32_t SHORT_DIGITS = 19;
constexpr std::uint64_t DIGIT_BASE = 10, EIGHT_DIGITS = 100'000'000;

// Takes digits from p on into whole while `room` lasts; returns how many.
[[gnu::always_inline]] inline std::int32_t gather(const std::uint8_t*& p, const std::uint8_t* end,
                                                  std::uint64_t& whole, std::int32_t room) {
  const std::uint8_t* const from = p;
  for (std::uint64_t eight; room >= 8 && eight_digits(p, end, eight); p += 8, room -= 8)
    whole = whole * EIGHT_DIGITS + eight;
  const std::uint8_t* const stop = end - p > room ? p + room : end;
  for (unsigned digit; p < stop && (digit = digit_of(*p)) <= LAST_DIGIT; ++p)
    whole = whole * DIGIT_BASE + digit;
  return static_cast<std::int32_t>(p - from);
}

// The digits read so far, v := v × ten + digit each, with both steps rounded. While v stays below
// 2^64 neither step rounds, so it gathers in an integer; past that the steps are the unit's,
// computed exactly (exact.h). Once ten times v reaches 2^68, its last place is 32 or more and a
// digit (below half of that) rounds away: every later digit only multiplies by ten.
class Mantissa {
 public:
  explicit Mantissa(std::uint64_t whole) : whole_(whole) {}

  // Takes the digits from at on; returns how many there were. (The bytes are read through a
  // local pointer: a byte may alias anything, the members included.)
  [[gnu::always_inline]] std::int32_t take(const std::uint8_t*& at, const std::uint8_t* end) {
    const std::uint8_t* p = at;
    if (!rounding_) {
      std::uint64_t whole = whole_;
      for (std::uint64_t eight; whole < EIGHT_MORE_FIT && eight_digits(p, end, eight); p += 8)
        whole = whole * EIGHT_DIGITS + eight;
      for (unsigned digit; p < end && (digit = digit_of(*p)) <= LAST_DIGIT; ++p) {
        std::uint64_t next;
        if (__builtin_mul_overflow(whole, BASE, &next) ||
            __builtin_add_overflow(next, digit, &next)) {
          rounded_ = exact::rounded(0, whole, 0);
          rounding_ = true;
          break;
        }
        whole = next;
      }
      whole_ = whole;
    }
    if (rounding_ && ignored_ == 0) p = push_rounded(p, end);
    const std::uint8_t* const rest = p;
    while (eight_are_digits(p, end)) p += 8;
    while (p < end && is_digit(*p)) ++p;
    ignored_ += static_cast<std::int32_t>(p - rest);
    const std::int32_t taken = static_cast<std::int32_t>(p - at);
    at = p;
    return taken;
  }

  Extended value() const {
    if (!rounding_) return Extended(whole_);
    if (ignored_ == 0) return exact::value_of(rounded_);
    std::int32_t steps;
    return exact::value_of(exact::tenfold_below(rounded_, exact::ABOVE_ALL, ignored_, steps));
  }

 private:
  static constexpr std::uint64_t BASE = DIGIT_BASE;
  static constexpr std::uint64_t EIGHT_MORE_FIT = (UINT64_MAX - EIGHT_DIGITS) / EIGHT_DIGITS;

  // Each digit from p on: v × ten, then + digit, until ten times v reaches 2^68, where that digit
  // is the first of those that only multiply by ten. (In locals: the members might be any byte.)
  [[gnu::always_inline]] const std::uint8_t* push_rounded(const std::uint8_t* p,
                                                          const std::uint8_t* end) {
    constexpr exact::Real DIGITS_ROUND_AWAY = {exact::INTEGER_BIT, 68 - 63};  // 2^68
    exact::Real v = rounded_;
    for (; p < end && is_digit(*p); ++p) {
      const exact::Real tenfold = exact::tenfold(v);
      if (!exact::less(tenfold, DIGITS_ROUND_AWAY)) {
        ignored_ = 1;
        ++p;
        break;
      }
      v = exact::sum(tenfold, exact::rounded(0, *p - '0', 0));
    }
    rounded_ = v;
    return p;
  }

  std::uint64_t whole_;
  exact::Real rounded_{};
  bool rounding_ = false;
  std::int32_t ignored_ = 0;  // digits that only multiply by ten
};

// The 1-based position of at in the token that starts at start.
std::int32_t position_of(const std::uint8_t* start, const std::uint8_t* at) {
  return static_cast<std::int32_t>(at - start) + 1;
}

// The rest of a token [start, end) from p on, after its digits: the exponent, the value of the
// digits scaled by it, then the check that nothing follows (a scaling beyond the range faults
// before that). The digits' value comes from digits_value(), asked for only once the
// whole-number shortcut for whole (the first digits) is ruled out. (Plain values, not a record:
// those stay in registers.)
template <typename DigitsValue>
[[gnu::always_inline]] inline Extended finish(const std::uint8_t* start, const std::uint8_t* p,
                                              const std::uint8_t* end, std::uint64_t whole,
                                              std::int32_t fraction_digits, bool negative,
                                              bool long_digits, DigitsValue digits_value,
                                              std::int32_t& position) {
  std::int32_t e = 0;
  bool negative_exponent = false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    if (p == end || !is_digit(*p)) {
      position = position_of(start, p);
      return 0;
    }
    // From EXPONENT_CAP on, further digits leave the exponent as it is: far beyond two steps of
    // the overflowing power, it scales to the same overflow or zero all the same.
    for (unsigned digit; p < end && (digit = digit_of(*p)) <= LAST_DIGIT; ++p)
      if (e < EXPONENT_CAP) e = e * 10 + static_cast<std::int32_t>(digit);
  }
  // A whole number times a power of ten below 2^64 is exact, as the unit's product of the two
  // would be: such a token's value is formed in the integer.
  Extended v;
  std::uint64_t product;
  if (!long_digits && fraction_digits == 0 && !negative_exponent &&
      e < exact::DECIMAL_POWERS_COUNT &&
      !__builtin_mul_overflow(whole, exact::DECIMAL_POWERS[static_cast<std::size_t>(e)],
                              &product)) {
    v = Extended(product);
    if (negative) v = -v;
  } else {
    v = digits_value();
    if (fraction_digits > 0) v = v / power_of_ten(fraction_digits);  // by 1 it changes nothing
    if (negative) v = -v;
    if (e < EVERY) {
      // A token's value lies below 10^255 (it has at most 255 digits); scaled by less than
      // 10^EVERY it stays in range, so no fault needs to be kept inside scale.
      if (e != 0)
        v = negative_exponent ? v / FIRST_POWERS[static_cast<std::size_t>(e)]
                              : v * FIRST_POWERS[static_cast<std::size_t>(e)];
    } else {
      if (e > FIRST_STEP) {
        v = scale(v, FIRST_STEP, negative_exponent);
        e -= FIRST_STEP;
      }
      v = scale(v, e, negative_exponent);
    }
  }
  if (p < end) {
    position = position_of(start, p);
    return 0;
  }
  position = 0;
  return v;
}

// A token with more than SHORT_DIGITS digits, from p on: in the integer part, or past the point
// after fraction_digits of them when in_fraction. Its digits go on into a Mantissa. Long tokens
// are rare; kept out of line, the short ones' path holds no Mantissa.
[[gnu::noinline]] Extended long_token(const std::uint8_t* start, const std::uint8_t* p,
                                      const std::uint8_t* end, std::uint64_t whole,
                                      std::int32_t fraction_digits, bool in_fraction, bool negative,
                                      std::int32_t& position) {
  Mantissa mantissa(whole);
  if (!in_fraction) {
    mantissa.take(p, end);
    if (p < end && *p == '.') fraction_digits = mantissa.take(++p, end);
  } else {
    fraction_digits += mantissa.take(p, end);
  }
  const Extended v = mantissa.value();
  return finish(
      start, p, end, whole, fraction_digits, negative, true, [v] { return v; }, position);
}

}  // namespace

Extended VAL_REAL(const std::uint8_t* text, std::int32_t& position) {
  const std::uint8_t* const start = text + 1;
  const std::uint8_t* const end = start + text[0];
  const std::uint8_t* p = start;
  bool negative = false;
  if (p < end && !is_digit(*p)) {  // blanks, then a sign, before the digits
    while (p < end && (*p == BLANK || *p == TAB)) ++p;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  }
  std::uint64_t whole = 0;
  const std::int32_t integer_digits = gather(p, end, whole, SHORT_DIGITS);
  std::int32_t fraction_digits = 0;
  if (integer_digits == SHORT_DIGITS && p < end && is_digit(*p))
    return long_token(start, p, end, whole, 0, false, negative, position);
  if (p < end && *p == '.') {
    fraction_digits = gather(++p, end, whole, SHORT_DIGITS - integer_digits);
    if (p < end && is_digit(*p))
      return long_token(start, p, end, whole, fraction_digits, true, negative, position);
  }
  if (integer_digits + fraction_digits == 0) {
    position = position_of(start, p);
    return 0;
  }
  return finish(
      start, p, end, whole, fraction_digits, negative, false, [whole] { return Extended(whole); },
      position);
}

}  // namespace product
