// VAL_REAL: a number token as an 80-bit value, scaled by powers of ten built on the unit.
#include <array>
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/exact.h"
#include "realtext/extended.h"
#include "realtext/real_text.h"

using namespace extended;

namespace product {

namespace {

// Powers beyond this are applied in two steps, so that 10^4930 itself stays in range.
constexpr std::int32_t FIRST_STEP = 4930;
// 10^4933 overflows; multiplying an overflowed power further changes nothing, so no more
// multiplications than this are made, however large the exponent.
constexpr std::int32_t OVERFLOWING_POWER = 4933;

// 10^k as the unit makes it, from 1 by k multiplications by ten each rounded: every power below
// EVERY, then every eighth below the overflowing power; the compiler rounds them as the unit does.
constexpr std::int32_t EVERY = 64;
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

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The digits read so far, v := v × ten + digit each, with both steps rounded. While v stays below
// 2^64 neither step rounds, so it gathers in an integer; past that the steps are the unit's,
// computed exactly (exact.h). Once ten times v reaches 2^68, its last place is 32 or more and a
// digit (below half of that) rounds away: every later digit only multiplies by ten.
class Mantissa {
 public:
  // Takes the digits from at on; returns how many there were. (The bytes are read through a
  // local pointer: a byte may alias anything, the members included.)
  std::int32_t take(const std::uint8_t*& at, const std::uint8_t* end) {
    const std::uint8_t* p = at;
    if (!rounding_) {
      std::uint64_t whole = whole_;
      for (std::uint64_t eight; whole < EIGHT_MORE_FIT && eight_digits(p, end, eight); p += 8)
        whole = whole * EIGHT_DIGITS + eight;
      for (; p < end && is_digit(*p); ++p) {
        const unsigned digit = *p - '0';
        if (whole > ANY_DIGIT_FITS && whole > (UINT64_MAX - digit) / BASE) {
          rounded_ = exact::rounded(0, whole, 0);
          rounding_ = true;
          break;
        }
        whole = whole * BASE + digit;
      }
      whole_ = whole;
    }
    for (; rounding_ && ignored_ == 0 && p < end && is_digit(*p); ++p) push_rounded(*p - '0');
    const std::uint8_t* const rest = p;
    for (std::uint64_t eight; eight_digits(p, end, eight);) p += 8;
    while (p < end && is_digit(*p)) ++p;
    ignored_ += static_cast<std::int32_t>(p - rest);
    const std::int32_t taken = static_cast<std::int32_t>(p - at);
    at = p;
    return taken;
  }

  Extended value() const {
    if (!rounding_) return Extended(whole_);
    std::int32_t steps;
    return exact::value_of(exact::tenfold_below(rounded_, exact::ABOVE_ALL, ignored_, steps));
  }

 private:
  static constexpr std::uint64_t BASE = 10;
  static constexpr std::uint64_t ANY_DIGIT_FITS = (UINT64_MAX - 9) / BASE;
  static constexpr std::uint64_t EIGHT_DIGITS = 100'000'000;
  static constexpr std::uint64_t EIGHT_MORE_FIT = (UINT64_MAX - EIGHT_DIGITS) / EIGHT_DIGITS;

  // Whether the eight bytes at p are digits, and their value (the first most significant).
  static bool eight_digits(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value) {
    if (end - p < 8) return false;
    std::uint64_t v = exact::little_endian<std::uint64_t>(p);  // the first byte lowest
    constexpr std::uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0, SIX = 0x0606060606060606,
                            THREES = 0x3333333333333333, ZEROS = 0x3030303030303030;
    if (((v & HIGH_NIBBLES) | (((v + SIX) & HIGH_NIBBLES) >> 4)) != THREES) return false;
    // Pairs, then fours, then all eight, each step a multiply-add in the lanes.
    v -= ZEROS;
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t LANES = 0x000000FF000000FF;
    v = ((v & LANES) * (100 + (1000000ull << 32)) + ((v >> 16) & LANES) * (1 + (10000ull << 32))) >>
        32;
    value = v;
    return true;
  }

  void push_rounded(unsigned digit) {
    const exact::Real tenfold = exact::tenfold(rounded_);
    constexpr exact::Real DIGITS_ROUND_AWAY = {exact::INTEGER_BIT, 68 - 63};  // 2^68
    if (exact::less(tenfold, DIGITS_ROUND_AWAY))
      rounded_ = exact::sum(tenfold, exact::rounded(0, digit, 0));
    else
      ignored_ = 1;
  }

  std::uint64_t whole_ = 0;
  exact::Real rounded_{};
  bool rounding_ = false;
  std::int32_t ignored_ = 0;  // digits that only multiply by ten
};

}  // namespace

Extended VAL_REAL(const std::uint8_t* text, std::int32_t& position) {
  const std::uint8_t* const start = text + 1;
  const std::uint8_t* const end = start + text[0];
  const std::uint8_t* p = start;
  auto error_at = [&](const std::uint8_t* at) {
    position = static_cast<std::int32_t>(at - start) + 1;
    return Extended(0);
  };
  Mantissa mantissa;
  std::int32_t e = 0, fraction_digits = 0;
  bool negative = false, negative_exponent = false, digits_seen = false;

  while (p < end && (*p == BLANK || *p == TAB)) ++p;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  digits_seen = mantissa.take(p, end) > 0;
  if (p < end && *p == '.') {
    fraction_digits = mantissa.take(++p, end);
    digits_seen = digits_seen || fraction_digits > 0;
  }
  if (!digits_seen) return error_at(p);
  Extended v = mantissa.value();
  if (fraction_digits > 0) v = v / power_of_ten(fraction_digits);  // by 1 it would change nothing
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    if (p == end || !is_digit(*p)) return error_at(p);
    // Past the 32-bit range the exponent stays at its largest value: it overflows all the same.
    for (; p < end && is_digit(*p); ++p) {
      const int digit = *p - '0';
      e = e > (INT32_MAX - digit) / 10 ? INT32_MAX : e * 10 + digit;
    }
  }
  if (negative) v = -v;
  if (e < EVERY) {
    // Below 10^256 × 10^64 nothing overflows: no fault to keep inside scale.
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
  if (p < end) return error_at(p);
  position = 0;
  return v;
}

}  // namespace product
